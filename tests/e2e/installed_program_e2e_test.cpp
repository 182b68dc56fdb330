// The program laid out as the package lays it out, in a scratch prefix:
// PREFIX/bin/kalvrex and its kit in PREFIX/lib/kalvrex.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Starts the program from a packaged layout and checks that it leaves that layout untouched,
// whether it refuses to run or works in a home given to it. The constructor builds the prefix
// inside the test's scratch directory, and Files lists what is there. A test takes that list
// before the first run and compares it afterwards, so one added, lost or renamed entry is enough
// to fail it.
struct InstalledProgram {
  TestHome t;
  fs::path prefix = t.root() / "usr";
  InstalledProgram() {
    t.MoveProgram(prefix / "bin" / "kalvrex");
    fs::create_directories(prefix / "lib" / "kalvrex");
    // copy_file throws when a source is missing, so an incomplete kit stops the test here, before
    // a run.
    for (const char* program : {"rar", "arj", "lha", "ha", "pkzip", "pkunzip"}) {
      fs::copy_file(fs::path(KALVREX_KIT_DIR) / program, prefix / "lib" / "kalvrex" / program);
    }
  }
  // Every name under the prefix, the program and its kit among them.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
      names.push_back(fs::relative(entry.path(), prefix).string());
    }
    // A directory iterator promises no order, so two lists of the same tree compare equal only
    // once sorted.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST(InstalledProgramE2e, WithoutKalvrexHomeItWritesNothingAndSaysWhatNamesTheHome) {
  // An empty value must count as no home at all, so both cases expect the same refusal.
  const std::map<std::string, std::map<std::string, std::string>> cases = {
      {"unset", {}}, {"empty", {{"KALVREX_HOME", ""}}}};
  for (const auto& [home, env] : cases) {
    InstalledProgram installed;
    const std::vector<std::string> before = installed.Files();
    const RunResult r = installed.t.Run({"/h"}, env);
    EXPECT_EQ(r.exit_code, 1) << home;
    // The offset is kept because the hint must follow the error: the search for it starts there.
    const std::size_t error = r.console.find("ERROR : Не могу создать файл kalvrex.log ");
    ASSERT_NE(error, std::string::npos) << r.console;
    EXPECT_NE(r.console.find("KALVREX_HOME names the home", error), std::string::npos) << r.console;
    EXPECT_EQ(installed.Files(), before) << home;
    EXPECT_FALSE(fs::exists(installed.t.root() / "kalvrex.log"));
    // The check foretells the refusal instead of judging the program's directory.
    const RunResult check = installed.t.Run({"--check"}, env);
    EXPECT_EQ(check.exit_code, 1) << check.console;
    EXPECT_NE(check.console.find("PROBLEM: an installed kalvrex has no home of its own"),
              std::string::npos)
        << check.console;
    EXPECT_EQ(installed.Files(), before) << home;
  }
}

TEST(InstalledProgramE2e, WithKalvrexHomeItWorksThereWithItsOwnKit) {
  InstalledProgram installed;
  const TestHome& t = installed.t;
  const std::vector<std::string> before = installed.Files();
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nWriteFr NO\r\nMainBox ..\\IN\r\n");
  WriteFile(t.root() / "IN" / "NEWS.TXT", "received bytes\r\n");
  WriteFile(t.root() / "IN" / "NEWS.HDR",
            "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n");
  // No KALVREX_PATH: the kit is found in ../lib/kalvrex.
  const RunResult r = t.Run({"/h"}, {{"KALVREX_HOME", t.home().string()}});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_TRUE(fs::exists(t.home() / "kalvrex.log"));
  EXPECT_TRUE(fs::exists(t.root() / "IN" / "NEWS.RAR"));
  EXPECT_FALSE(fs::exists(t.root() / "IN" / "NEWS.TXT"));
  // The log went to the home and the archive to IN, so the prefix still holds the same names.
  EXPECT_EQ(installed.Files(), before);
}

}  // namespace
}  // namespace kalvrex::e2e
