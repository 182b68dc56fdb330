// The start of a run: the home checked and locked before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/program.h"
#include "support/fake_host.h"

namespace kalvrex {
namespace {

TEST(RunStartTest, AHomeTooLongForItsTextIsRefusedBeforeAnythingIsWritten) {
  fakes::FakeHost host;
  std::string home;
  while (home.size() < 420) home += "/" + std::string(60, 'h');
  host.files.AddDir(home);
  host.env.Set("KALVREX_HOME", home);
  EXPECT_EQ(RunProgram({"/h"}), 1);
  EXPECT_EQ(host.files.write_calls(), 0);
  EXPECT_TRUE(host.files.Names(home).empty());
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
  int dirs_held = 0;
  for (const std::string& event : events) {
    if (event.ends_with("kalvrex.log")) continue;
    dirs_held += event.starts_with("lock ") ? 1 : event.starts_with("unlock ") ? -1 : 0;
    EXPECT_LE(dirs_held, 1) << event;
  }
  EXPECT_NE(std::find(events.begin(), events.end(), "lock /in"), events.end());
  EXPECT_EQ(host.files.held_locks(), 0u);  // released at the end of the run
}

// "/h --check" would be a scan and "--check FILE" a check of nothing named:
// either is refused before the log is made or a directory locked.
TEST(RunStartTest, CheckWithAnyOtherArgumentIsRefusedWithTheUsage) {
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

}  // namespace
}  // namespace kalvrex
