#include "common/child_start.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/ending_signals.h"
#include "common/unique_fd.h"

extern char** environ;

namespace kalvrex::common {

namespace {

// Releases the spawn's file actions and attributes on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// The parent may ignore SIGPIPE; a child gets the default back, as from a
// shell, and no blocked signal (the parent defers some while it starts
// one). Its process group is its own, so that its time limit can end every
// process it starts in turn.
void ChildAttributes(posix_spawnattr_t* attr) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setpgroup(attr, 0);
  posix_spawnattr_setflags(attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

// Standard input from the null device, and standard output too when asked.
void AddStandardFiles(posix_spawn_file_actions_t* actions, bool stdout_null) {
  posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdout_null) posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0);
}

// The file actions of the usual children, built once: each action added
// asks the system for the descriptor limit.
const posix_spawn_file_actions_t& FixedActions(bool stdout_null) {
  const auto built = [](bool to_null) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AddStandardFiles(&actions, to_null);
    return actions;
  };
  static const posix_spawn_file_actions_t inherited = built(false);
  static const posix_spawn_file_actions_t null_output = built(true);
  return stdout_null ? null_output : inherited;
}

constexpr int kDefaultTimeoutSeconds = 3600;

using Clock = std::chrono::steady_clock;

// Ended, not reaped: a look that does not wait.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

bool IsEnd(const siginfo_t& info) {
  return info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
}

// The wait where SIGCHLD is blocked (ChildEndsQueued): the child's end is
// taken from the queue. A report of another child, or of a stop, or one
// that covered ours (a second SIGCHLD while one is queued is not queued
// again), sends us to look at the child itself. The wait is cut into
// seconds, so that a SIGCHLD someone let through costs a second, not the
// time limit.
bool QueuedEndBefore(pid_t pid, Clock::time_point deadline) {
  sigset_t child_end;
  sigemptyset(&child_end);
  sigaddset(&child_end, SIGCHLD);
  for (;;) {
    const auto left = std::clamp<Clock::duration>(deadline - Clock::now(), Clock::duration::zero(),
                                                  std::chrono::seconds(1));
    const auto left_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec wait{static_cast<time_t>(left_ns / 1'000'000'000),
                        static_cast<long>(left_ns % 1'000'000'000)};
    siginfo_t info{};
    if (::sigtimedwait(&child_end, &info, &wait) == SIGCHLD && info.si_pid == pid && IsEnd(info)) {
      return true;
    }
    if (HasEnded(pid)) return true;
    if (Clock::now() >= deadline) return false;
  }
}

// Waits until the child has ended or the deadline has passed, without
// reaping it; true when it ended. A pidfd wakes at the end itself; where
// the kernel has none, the child is looked at every few milliseconds.
bool EndsBefore(pid_t pid, Clock::time_point deadline) {
  if (ChildEndsQueued()) return QueuedEndBefore(pid, deadline);
  const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const auto left = deadline - Clock::now();
    if (pidfd.get() >= 0) {
      // Readable once the child has ended, at once when it already has.
      const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left);
      pollfd watch{pidfd.get(), POLLIN, 0};
      const int wait_ms = static_cast<int>(std::clamp<long long>(left_ms.count(), 0, 60'000));
      if (::poll(&watch, 1, wait_ms) > 0 && (watch.revents & POLLIN) != 0) return true;
      if (left <= Clock::duration::zero()) return false;
      continue;
    }
    if (HasEnded(pid)) return true;
    if (left <= Clock::duration::zero()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

// SIGTERM to the child's whole group, SIGKILL to what is left of it once
// the child has ended or the grace is over. The child is not reaped before
// that, so its group id cannot have passed to another group meanwhile.
void EndGroup(pid_t pid) {
  SignalChildFamily(pid, SIGTERM);
  EndsBefore(pid, Clock::now() + kChildTermGrace);
  SignalChildFamily(pid, SIGKILL);
}

// The group stays watched until the child has ended, and the child is
// reaped only after that, while its group id is still its own. ended: the
// caller has seen it end already, so there is nothing to wait for first.
ChildEnd Reap(pid_t pid, ChildEnd end, bool ended = false) {
  siginfo_t info{};
  while (!ended && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  UnwatchChildGroup(pid);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      end.exit_code = 1;
      return end;
    }
  }
  if (WIFEXITED(status)) {
    end.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
    end.exit_code = 128 + end.signal;
  } else {
    end.exit_code = 1;
  }
  return end;
}

ChildEnd WaitFor(pid_t pid, int timeout_seconds) {
  ChildEnd end;
  if (timeout_seconds <= 0) return Reap(pid, end);
  if (EndsBefore(pid, Clock::now() + std::chrono::seconds(timeout_seconds))) {
    return Reap(pid, end, true);
  }
  end.timed_out = true;
  EndGroup(pid);
  return Reap(pid, end);
}

}  // namespace

int StartChild(const ChildStart& child, int* start_errno) {
  std::vector<char*> args;
  for (const auto& a : child.argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  SpawnSetup spawn;
  const posix_spawn_file_actions_t* actions = &spawn.actions;
  if (child.stdout_fd < 0 && child.cwd.empty()) {
    actions = &FixedActions(child.stdout_null);
  } else {
    AddStandardFiles(&spawn.actions, child.stdout_null);
    if (child.stdout_fd >= 0 && !child.stdout_null) {
      posix_spawn_file_actions_adddup2(&spawn.actions, child.stdout_fd, 1);
    }
    if (!child.cwd.empty()) {
      posix_spawn_file_actions_addchdir_np(&spawn.actions, child.cwd.c_str());
    }
  }
  ChildAttributes(&spawn.attr);

  std::fflush(nullptr);  // what the parent wrote comes before the child's output
  pid_t pid = 0;
  // A signal that ends this program between the start and the watch would
  // leave the new group running.
  const EndingSignalsDeferred deferred;
  const int err =
      ::posix_spawn(&pid, child.path.c_str(), actions, &spawn.attr, args.data(), environ);
  *start_errno = err;
  if (err != 0) return -1;
  WatchChildGroup(pid);
  return pid;
}

ChildEnd WaitForChild(int pid, int deadline_seconds) { return WaitFor(pid, deadline_seconds); }

ChildEnd EndChild(int pid) {
  EndGroup(pid);
  return Reap(pid, ChildEnd{});
}

ChildEnd StartAndWait(const ChildStart& child) {
  int err = 0;
  const int pid = StartChild(child, &err);
  if (pid < 0) {
    ChildEnd failed;
    failed.start_errno = err;
    return failed;
  }
  return WaitFor(pid, child.timeout_seconds);
}

int ChildTimeoutSeconds(std::optional<std::string_view> setting) {
  if (!setting || setting->empty()) return kDefaultTimeoutSeconds;
  int seconds = 0;
  const char* end = setting->data() + setting->size();
  const auto [stop, err] = std::from_chars(setting->data(), end, seconds);
  if (err != std::errc() || stop != end || seconds < 0) return kDefaultTimeoutSeconds;
  return seconds;
}

std::vector<std::string> SearchDirs(std::string_view list) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view dir = list.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    start = end + 1;
  }
  return dirs;
}

std::optional<std::string> FindOnSearchPath(
    const std::vector<std::string>& dirs,
    const std::function<std::optional<std::string>(const std::string& dir)>& program_in) {
  for (const auto& dir : dirs) {
    if (auto found = program_in(dir)) return found;
  }
  return std::nullopt;
}

}  // namespace kalvrex::common
