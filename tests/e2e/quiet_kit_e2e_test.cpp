// A scan through the real kit, as cron runs it: the commands send the kit's
// standard output to the null device (">nul"), so what reaches standard
// error, and so cron's mail, is only what failed.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

int Sh(const fs::path& dir, const std::string& command) {
  return system(("cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

std::string Header(const std::string& file) {
  return "Area:   R50.SOFT\r\nSubj:   Software\r\nFile:   " + file + "\r\n";
}

class QuietKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    in = t.Dir("IN");
    make = t.Dir("make");
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
    t.CaptureErrors();
  }
  void Receive(const std::string& archive) {
    fs::copy_file(make / archive, in / archive);
    WriteFile(in / (archive.substr(0, archive.find('.')) + ".HDR"), Header(archive));
  }
  RunResult Scan() { return t.Run({"/h"}, {{"KALVREX_PATH", KALVREX_KIT_DIR}}); }
  TestHome t;
  fs::path in;
  fs::path make;
};

TEST_F(QuietKitTest, ArchivesWithoutADescriptionAndBackEndBannersSayNothingOnStandardError) {
  WriteFile(make / "DOC.TXT", "documentation");
  ASSERT_EQ(Sh(make, "zip -q DOCS.ZIP DOC.TXT"), 0);  // no file_id.diz inside
  WriteFile(make / "FILE_ID.DIZ", "Utilities\r\n");
  WriteFile(make / "UTIL.COM", "util");
  ASSERT_EQ(Sh(make, "arj a UTIL.ARJ FILE_ID.DIZ UTIL.COM"), 0);  // arj prints a banner
  ASSERT_EQ(Sh(make, std::string(KALVREX_KIT_DIR) + "/rar a GAME.RAR UTIL.COM"), 0);
  for (const char* archive : {"DOCS.ZIP", "UTIL.ARJ", "GAME.RAR"}) Receive(archive);
  WriteFile(in / "NEWS.TXT", "Weekly news\r\n");
  WriteFile(in / "NEWS.HDR", Header("NEWS.TXT"));

  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.console << t.Errors();
  EXPECT_EQ(t.Errors(), "");
  for (const char* header : {"DOCS.HDR", "UTIL.HDR", "GAME.HDR", "NEWS.HDR"}) {
    EXPECT_FALSE(fs::exists(in / header)) << header << " was handled";
  }
}

TEST_F(QuietKitTest, AnArchiveTheKitCannotReadIsStillSaidOnStandardError) {
  WriteFile(make / "DOC.TXT", "documentation");
  ASSERT_EQ(Sh(make, "zip -q DOCS.ZIP DOC.TXT"), 0);
  const std::string whole = ReadFile(make / "DOCS.ZIP");
  WriteFile(make / "DOCS.ZIP", whole.substr(0, whole.size() / 2));  // cut short in transit
  Receive("DOCS.ZIP");

  Scan();
  EXPECT_NE(t.Errors().find("pkunzip: "), std::string::npos) << t.Errors();
}

}  // namespace
}  // namespace kalvrex::e2e
