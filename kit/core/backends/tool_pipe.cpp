/*
 * Starts a host tool with its standard output on a pipe and copies what arrives into the member
 * output, block by block, until the pipe ends. One deadline, set just after the start, covers both
 * the reading and the wait for the exit. A failure while copying ends the child before the
 * exception goes on; the exit code is collected only once the output has ended.
 */
#include "kit/backends/tool_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "common/child_start.h"
#include "common/unique_fd.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the pipe to have bytes (or its end) until the deadline; false
// when the time is up first.
bool Readable(int fd, std::optional<Clock::time_point> deadline) {
  for (;;) {
    int wait_ms = -1;
    if (deadline) {
      // Rounded up, so that 0.3 ms left still waits 1 ms; only a deadline really reached gives 0
      // or less.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left.count() <= 0) return false;
      // The cap keeps the count within poll's int. A longer wait goes round the loop: 150 s left
      // is polled as 60, 60 and 30 s.
      wait_ms = static_cast<int>(std::min<long long>(left.count(), 60'000));
    }
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, wait_ms);
    // A hang-up counts as ready too: the read that follows then returns 0, which ends the copy.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) FailSystem("poll", errno);
  }
}

}  // namespace

int RunToolInto(const ToolRun& run, MemberOutput& out) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) FailSystem("cannot make a pipe", errno);
  common::UniqueFd from_tool(ends[0]);
  common::UniqueFd to_kit(ends[1]);
  common::ChildStart start;
  start.path = FindTool(run.argv.at(0));
  start.argv = run.argv;
  start.cwd = run.cwd;
  start.stdout_fd = to_kit.get();
  int start_errno = 0;
  const int pid = common::StartChild(start, &start_errno);
  if (pid < 0) FailSystem("cannot start " + start.path, start_errno);
  // The kit's own write end must be closed before reading: while it stays open, the pipe has no
  // end even after the tool exits.
  to_kit.Reset();

  const int limit = ToolTimeoutSeconds();
  const Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (limit > 0) deadline = started + std::chrono::seconds(limit);
  try {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
      if (!Readable(from_tool.get(), deadline)) {
        Fail(run.argv[0] + " ran past KALVREX_CHILD_TIMEOUT (" + std::to_string(limit) + " s)");
      }
      const ssize_t n = ::read(from_tool.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FailSystem(run.argv[0] + "'s output", errno);
      if (n == 0) break;
      out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  } catch (...) {
    common::EndChild(pid);  // the way a time limit ends any child, its group with it
    throw;
  }
  // Its output has ended; the rest of its time is for its exit.
  int left = 0;
  if (deadline) {
    const auto rest = std::chrono::ceil<std::chrono::seconds>(*deadline - Clock::now()).count();
    // Zero is what goes to the wait when there is no deadline, so a deadline just reached passes 1
    // instead.
    left = static_cast<int>(std::max<long long>(rest, 1));
  }
  const common::ChildEnd end = common::WaitForChild(pid, left);
  if (end.timed_out) Fail(run.argv[0] + " ran past KALVREX_CHILD_TIMEOUT");
  if (end.signal != 0) Fail(run.argv[0] + " was killed by signal " + std::to_string(end.signal));
  return end.exit_code;
}

}  // namespace kalvrex::kit
