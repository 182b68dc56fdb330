// What a sysop meets before the first real run: --help, --version and the
// setup check through the real binary, none of which may write anything.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Every file under dir with its bytes: a change of any shows.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // The keys are paths relative to dir, so snapshots of one home taken at different times compare
  // directly.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // A directory goes in with the marker "<dir>" in place of bytes, so that a run which only
    // makes or removes an empty directory still changes the map.
    files[name] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return files;
}

// One switch is given two texts to look for, the usage line and the line for exit code 7, so that
// a help text cut short fails as well.
TEST(SysopE2e, HelpAndVersionGoToStandardOutputAndTouchNoLog) {
  const struct {
    std::string arg;
    std::string says;
  } cases[] = {
      {"--help", "Usage: kalvrex [FILE] [/f | /h]"},
      {"--help", "  7  a file was kept because its archive could not be made or added to"},
      {"--version", "kalvrex 1.2.2\n"},
  };
  for (const auto& c : cases) {
    TestHome t;
    // The planted log makes both kinds of harm visible: a run that starts its log afresh loses
    // this line, one that appends makes the file longer.
    WriteFile(t.home() / "kalvrex.log", "the last run's log\r\n");
    const auto before = Snapshot(t.home());
    const RunResult r = t.Run({c.arg});
    EXPECT_EQ(r.exit_code, 0) << c.arg;
    EXPECT_NE(r.console.find(c.says), std::string::npos) << c.arg << ":\n" << r.console;
    // No escape character at all: the texts must come out without colour sequences, fit for a pipe
    // or a file.
    EXPECT_EQ(r.console.find('\x1b'), std::string::npos) << c.arg;
    EXPECT_EQ(Snapshot(t.home()), before) << c.arg;
  }
}

// The switches are matched whole and in exact case. A near miss is taken as the name of a
// saved-headers file, which does not exist here, hence exit 5 and the message with the argument as
// typed.
TEST(SysopE2e, EveryOtherArgumentKeepsItsMeaning) {
  for (const std::string arg : {"-h", "-help", "--helpme", "--Check"}) {
    TestHome t;
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\n");
    const RunResult r = t.Run({arg});
    EXPECT_EQ(r.exit_code, 5) << arg;
    EXPECT_NE(r.console.find("ERROR : Файл " + arg + " не найден."), std::string::npos)
        << r.console;
  }
}

TEST(SysopE2e, CheckFindsTheTypoTheUnmappedDriveAndTheMissingDirectory) {
  TestHome t;
  const fs::path fido = t.Dir("fido");
  fs::create_directories(fido / "inbound");
  WriteFile(t.home() / "kalvrex.cfg",
            "UseAUUEcfg NO\r\n"
            "MainBx D:\\INBOUND\r\n"
            "MainBox D:\\INBOUND\r\n"
            "filebox R50.SOFT E:\\FILES\\SOFT\\\r\n"
            "filebox R50.NEWS D:\\FILES\\NEWS\r\n");
  // Taken after the last file is laid out and over the whole root, so that fido is covered too:
  // the check must not create the missing directory it reports.
  const auto before = Snapshot(t.root());
  // Drive D is mapped and E is not, so the two fileboxes fail differently: E:\FILES\SOFT gives DOS
  // error 15, D:\FILES\NEWS gives 3. D:\INBOUND is found as fido/inbound, whatever its letter
  // case, and adds no fourth problem.
  const RunResult r =
      t.Run({"--check"}, {{"KALVREX_DRIVE_D", fido.string()},
                          {"KALVREX_PATH", std::string(KALVREX_KIT_DIR) + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 1) << r.console;
  for (const std::string& line : std::vector<std::string>{
           "PROBLEM: kalvrex.cfg line 2: \"MainBx\" is not a known key, so the line is ignored; "
           "fix: write "
           "MainBox (a typo?)\n",
           "PROBLEM: filebox R50.SOFT: cannot enter E:\\FILES\\SOFT\\ (DOS error 15); fix: set "
           "KALVREX_DRIVE_E to the host directory of drive E:\n",
           "PROBLEM: filebox R50.NEWS: cannot enter D:\\FILES\\NEWS\\ (DOS error 3); fix: create " +
               (fido / "FILES/NEWS").string() +
               " or correct the filebox line of R50.NEWS in kalvrex.cfg\n",
           "3 problem(s):\n",
       }) {
    EXPECT_NE(r.console.find(line), std::string::npos) << line << "in:\n" << r.console;
  }
  // console.out is left out on both sides, as it may differ between the snapshots; the rest must
  // match byte for byte.
  auto after = Snapshot(t.root());
  after.erase("console.out");
  auto expected = before;
  expected.erase("console.out");
  EXPECT_EQ(after, expected) << "the check wrote something";
}

// The host directories are in lower case and the configuration names them in upper case, so this
// also holds the check to DOS's indifference to case.
TEST(SysopE2e, CheckOfASoundHomeIsAllWell) {
  TestHome t;
  const fs::path fido = t.Dir("fido");
  fs::create_directories(fido / "inbound");
  fs::create_directories(fido / "files" / "soft");
  WriteFile(t.home() / "kalvrex.cfg",
            "UseAUUEcfg NO\r\nMainBox D:\\INBOUND\r\nfilebox R50.SOFT D:\\FILES\\SOFT\r\n");
  const RunResult r =
      t.Run({"--check"}, {{"KALVREX_DRIVE_D", fido.string()},
                          {"KALVREX_PATH", std::string(KALVREX_KIT_DIR) + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_NE(r.console.find("  rar      " + std::string(KALVREX_KIT_DIR) + "/rar"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find("\nAll well.\n"), std::string::npos) << r.console;
  // Even a check that finds nothing wrong must not start a run log.
  EXPECT_FALSE(fs::exists(t.home() / "kalvrex.log"));
}

}  // namespace
}  // namespace kalvrex::e2e
