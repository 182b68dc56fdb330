#include "dos/posix_host.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kalvrex::dos {
namespace {

TEST(PosixHostTest, InstallsEveryServiceAndIgnoresSigpipe) {
  const platform::Host before = platform::CurrentHost();
  const auto sigpipe_before = std::signal(SIGPIPE, SIG_DFL);
  platform::Host installed;
  {
    const PosixHost host;
    installed = platform::CurrentHost();
  }
  const auto sigpipe_after = std::signal(SIGPIPE, sigpipe_before);
  // Gone with its owner: the services before it are back.
  EXPECT_EQ(platform::CurrentHost().files, before.files);
  EXPECT_NE(installed.files, nullptr);
  EXPECT_NE(installed.commands, nullptr);
  EXPECT_NE(installed.console, nullptr);
  EXPECT_NE(installed.clock, nullptr);
  EXPECT_NE(installed.environment, nullptr);
  // A closed pipe on standard output must come back as a failed write.
  EXPECT_EQ(sigpipe_after, SIG_IGN);
}

}  // namespace
}  // namespace kalvrex::dos
