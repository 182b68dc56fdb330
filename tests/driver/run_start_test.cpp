// The start of a run: the home checked and locked before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/program.h"
#include "support/fake_host.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

TEST(RunStartTest, AHomeTooLongForItsTextIsRefusedBeforeAnythingIsWritten) {
  fakes::FakeHost host;
  // Each turn of the loop adds 61 characters, a slash and 60 letters, so it stops after seven
  // turns with a home of 427. The directory really exists, so a missing home cannot be what
  // refuses the run.
  std::string home;
  while (home.size() < 420) home += "/" + std::string(60, 'h');
  host.files.AddDir(home);
  host.env.Set("KALVREX_HOME", home);
  EXPECT_EQ(RunProgram({"/h"}), 1);
  EXPECT_EQ(host.files.write_calls(), 0);
  EXPECT_TRUE(host.files.Names(home).empty());
  // The parent still holds one name, the home itself: nothing was made beside it under a shortened
  // name either.
  EXPECT_TRUE(host.files.Names(home.substr(0, home.rfind('/'))).size() == 1);
  EXPECT_TRUE(host.files.lock_events().empty());
}

TEST(RunStartTest, TheHomeIsLockedFirstAndOneDirectoryAtATime) {
  fakes::FakeHost host;
  host.env.Set("KALVREX_HOME", "/home");
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox /in\r\n");
  host.files.AddDir("/in");
  EXPECT_EQ(RunProgram({"/h"}), 0);
  const std::vector<std::string>& events = host.files.lock_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "lock /home/kalvrex.log");
  // Counts the directory locks held at once. The log's own events are skipped, since its lock
  // comes first and may overlap a directory's.
  int dirs_held = 0;
  for (const std::string& event : events) {
    if (event.ends_with("kalvrex.log")) continue;
    // A lock adds one, an unlock takes one away and another event changes nothing. The limit is
    // tested after each event, so an overlap shows even if both locks are released later.
    dirs_held += event.starts_with("lock ") ? 1 : event.starts_with("unlock ") ? -1 : 0;
    EXPECT_LE(dirs_held, 1) << event;
  }
  // Without this the loop above would also pass on a run that locked no directory.
  EXPECT_NE(std::find(events.begin(), events.end(), "lock /in"), events.end());
  EXPECT_EQ(host.files.held_locks(), 0u);  // released at the end of the run
}

// "/h --check" would be a scan and "--check FILE" a check of nothing named:
// either is refused before the log is made or a directory locked.
TEST(RunStartTest, CheckWithAnyOtherArgumentIsRefusedWithTheUsage) {
  // --check stands first or last here, beside an option or a file name, so neither the order nor
  // the kind of the other argument may let it through.
  const std::vector<std::vector<std::string>> refused = {{"--check", "/h"},
                                                         {"/h", "--check"},
                                                         {"saved.txt", "--check"},
                                                         {"--help", "--check"},
                                                         {"saved.txt", "/f", "--check"}};
  for (const auto& args : refused) {
    SCOPED_TRACE(args.front() + " " + args.back());
    fakes::FakeHost host;
    host.env.Set("KALVREX_HOME", "/home");
    host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox /in\r\n");
    // A header waiting in the inbound gives a mistaken scan something to work on; that it is still
    // there at the end shows that no scan took place.
    host.files.AddFile("/in/a.hdr", "");
    EXPECT_EQ(RunProgram(args), 2);
    const std::vector<std::string> expected = {"kalvrex: --check takes no other argument",
                                               "Usage: kalvrex [FILE] [/f | /h]",
                                               "  or:  kalvrex --check | --help | --version"};
    EXPECT_EQ(host.console.Utf8Lines(), expected);
    EXPECT_EQ(host.files.write_calls(), 0);
    EXPECT_TRUE(host.files.lock_events().empty());
    EXPECT_EQ(host.files.Names("/home"), std::vector<std::string>{"kalvrex.cfg"});
    EXPECT_TRUE(host.files.Exists("/in/a.hdr"));
  }
}

// Laid out as the package lays it out: /usr/bin/kalvrex, its kit in /usr/lib/kalvrex.
void LayOutInstalledProgram(fakes::FakeHost& host) {
  // Only the path is set and no file is added for the program, so /usr/bin starts empty and the
  // tests can demand that it stays so.
  host.env.executable_path = "/usr/bin/kalvrex";
  host.files.AddDir("/usr/bin");
  host.files.AddDir("/usr/lib/kalvrex");
}

TEST(RunStartTest, AnInstalledProgramWithoutKalvrexHomeWritesNothingAndSaysWhy) {
  // Unset and set to nothing are two states of the environment and must be refused alike; the
  // optional keeps them apart, and Set is called only for the second.
  for (const auto& home : {std::optional<std::string>(), std::optional<std::string>("")}) {
    fakes::FakeHost host;
    LayOutInstalledProgram(host);
    if (home) host.env.Set("KALVREX_HOME", *home);
    EXPECT_EQ(RunProgram({"/h"}), 1);
    EXPECT_EQ(host.files.write_calls(), 0);
    EXPECT_TRUE(host.files.Names("/usr/bin").empty());
    EXPECT_TRUE(host.files.lock_events().empty());
    const std::vector<std::string> lines = host.console.Utf8Lines();
    // The check reads the last two lines, and with fewer than two the index size() - 2 would wrap
    // round.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "ERROR : Не могу создать файл kalvrex.log ");
    EXPECT_NE(lines.back().find("KALVREX_HOME names the home"), std::string::npos) << lines.back();
  }
}

TEST(RunStartTest, AnInstalledProgramRunsInTheHomeKalvrexHomeNames) {
  fakes::FakeHost host;
  LayOutInstalledProgram(host);
  host.env.Set("KALVREX_HOME", "/home");
  host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox /in\r\n");
  host.files.AddDir("/in");
  EXPECT_EQ(RunProgram({"/h"}), 0);
  // The log must appear in the home that the variable names, while the directory of the executable
  // stays empty.
  EXPECT_FALSE(host.files.Contents("/home/kalvrex.log").empty());
  EXPECT_TRUE(host.files.Names("/usr/bin").empty());
}

TEST(RunStartTest, OnlyKalvrexSyslogOneSendsTheLogToTheSystemLog) {
  // An unset variable is std::nullopt, apart from an empty one. Only the exact text "1" turns the
  // system log on, so "yes" counts as off.
  const struct {
    std::optional<std::string> value;
    bool sent;
  } cases[] = {{"1", true}, {std::nullopt, false}, {"0", false}, {"", false}, {"yes", false}};
  for (const auto& c : cases) {
    fakes::FakeHost host;
    host.env.Set("KALVREX_HOME", "/home");
    if (c.value) host.env.Set("KALVREX_SYSLOG", *c.value);
    host.files.AddFile("/home/kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox /in\r\n");
    host.files.AddDir("/in");
    EXPECT_EQ(RunProgram({"/h"}), 0);
    const auto& lines = host.system_log.lines;
    // Tested in both directions: lines must be there for "1" and absent for the other values,
    // while the exit code is 0 either way.
    EXPECT_EQ(!lines.empty(), c.sent) << c.value.value_or("unset");
    if (c.sent) {
      EXPECT_EQ(lines.back().text, "Работа успешно завершена."_cp);
    }
  }
}

}  // namespace
}  // namespace kalvrex
