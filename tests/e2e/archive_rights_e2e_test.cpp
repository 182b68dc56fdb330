// The rights of what a scan leaves behind, through the real kit: a plain
// file's new archive has the received file's bits, an existing archive keeps
// its own, and the files the program writes itself follow the umask.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

std::string Header(const std::string& file) {
  return "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   " + file + "\r\n";
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The umask the run inherits, for the span of a test.
class RunUmask {
 public:
  explicit RunUmask(mode_t mask) : old_(::umask(mask)) {}
  ~RunUmask() { ::umask(old_); }
  RunUmask(const RunUmask&) = delete;
  RunUmask& operator=(const RunUmask&) = delete;

 private:
  mode_t old_;
};

class ArchiveRightsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    in = t.Dir("IN");
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
  }
  void Receive(const std::string& name, mode_t mode) {
    WriteFile(in / name, "received " + name + "\r\n");
    fs::permissions(in / name, fs::perms(mode));
    WriteFile(in / (name.substr(0, name.find('.')) + ".HDR"), Header(name));
  }
  RunResult Scan() { return t.Run({"/h"}, {{"KALVREX_PATH", KALVREX_KIT_DIR}}); }
  TestHome t;
  fs::path in;
};

TEST_F(ArchiveRightsE2e, ANewArchiveHasTheReceivedFilesBitsAndTheProgramsOwnFilesTheUmasks) {
  const struct {
    mode_t umask;
    mode_t received;
  } cases[] = {{022, 0600}, {022, 0640}, {027, 0644}, {077, 0660}};
  for (const auto& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", received " + std::to_string(c.received));
    // Each file made anew: one that is there keeps the bits it has.
    for (const auto& entry : fs::directory_iterator(in)) fs::remove(entry.path());
    fs::remove(t.home() / "kalvrex.log");
    const RunUmask mask(c.umask);
    Receive("NEWS.TXT", c.received);
    const RunResult r = Scan();
    ASSERT_EQ(r.exit_code, 0) << r.console;
    ASSERT_FALSE(fs::exists(in / "NEWS.TXT")) << "packed and erased";
    EXPECT_EQ(ModeOf(in / "NEWS.RAR"), c.received);
    const mode_t own = 0666 & ~c.umask;
    EXPECT_EQ(ModeOf(in / "file_id.diz"), own);
    EXPECT_EQ(ModeOf(in / "files.bbs"), own);
    EXPECT_EQ(ModeOf(t.home() / "kalvrex.log"), own);
  }
}

TEST_F(ArchiveRightsE2e, AnExistingArchiveKeepsItsBitsWhenTheHeaderIsAdded) {
  const RunUmask mask(022);
  const fs::path make = t.Dir("make");
  WriteFile(make / "GAME.EXE", "MZ game");
  ASSERT_EQ(std::system(("cd '" + make.string() + "' && " + KALVREX_KIT_DIR +
                         "/rar a -o- -av- -c- -std GAME.RAR GAME.EXE >/dev/null 2>&1")
                            .c_str()),
            0);
  WriteFile(make / "DOC.TXT", "documentation");
  ASSERT_EQ(std::system(("cd '" + make.string() + "' && zip -q DOCS.ZIP DOC.TXT").c_str()), 0);
  const std::pair<std::string, mode_t> archives[] = {{"GAME.RAR", 0604}, {"DOCS.ZIP", 0640}};
  for (const auto& [name, mode] : archives) {
    fs::copy_file(make / name, in / name);
    fs::permissions(in / name, fs::perms(mode));
    WriteFile(in / (name.substr(0, name.find('.')) + ".HDR"), Header(name));
  }
  const RunResult r = Scan();
  ASSERT_EQ(r.exit_code, 0) << r.console;
  for (const auto& [name, mode] : archives) {
    EXPECT_EQ(ModeOf(in / name), mode) << name;
    EXPECT_NE(ReadFile(in / name), ReadFile(make / name)) << name << ": the header went in";
  }
}

}  // namespace
}  // namespace kalvrex::e2e
