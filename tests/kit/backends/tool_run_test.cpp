// A tool's output limit holds for the tool alone: it stops there, and the
// kit gets its own limit back.
#include "kit/backends/tool_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {
namespace {

TEST(ToolRunTest, AToolStopsAtItsFileSizeLimit) {
  char path[] = "/tmp/kit-tool-run-XXXXXX";
  int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  // As in the kit's programs: a write past the limit fails instead of killing.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const std::uint64_t limit = (1u << 20) + 1;
  try {
    RunTool({.argv = {"head", "-c", "3000000", "/dev/zero"},
             .cwd = {},
             .stdout_fd = fd,
             .file_size_limit = limit});
  } catch (const KitFailure&) {
    // head may report the failed write; what counts is where it stopped.
  }
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), limit);
  rlimit after{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  EXPECT_EQ(after.rlim_max, before.rlim_max);
  ::signal(SIGXFSZ, old_handler);
  ::close(fd);
}

}  // namespace
}  // namespace kalvrex::kit
