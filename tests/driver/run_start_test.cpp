// The start of a run: the home checked and locked before anything is written.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalvrex
