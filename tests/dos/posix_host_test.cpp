#include "dos/posix_host.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kalvrex::platform {
namespace {

TEST(PosixHostTest, InstallsEveryServiceAndIgnoresSigpipe) {
  const Host before = CurrentHost();
  const auto sigpipe_before = std::signal(SIGPIPE, SIG_DFL);
  InstallPosixHost();
  const Host installed = CurrentHost();
  const auto sigpipe_after = std::signal(SIGPIPE, sigpipe_before);
  InstallHost(before);
  EXPECT_NE(installed.files, nullptr);
  EXPECT_NE(installed.commands, nullptr);
  EXPECT_NE(installed.console, nullptr);
  EXPECT_NE(installed.clock, nullptr);
  EXPECT_NE(installed.environment, nullptr);
  // A closed pipe on standard output must come back as a failed write.
  EXPECT_EQ(sigpipe_after, SIG_IGN);
}

}  // namespace
}  // namespace kalvrex::platform
