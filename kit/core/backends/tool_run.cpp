/*
 * Finds a host tool on PATH and runs it to its end, throwing when it cannot start or dies by a
 * signal. The search compares each candidate with the running program, so a kit program that bears
 * the tool's name is passed over. A file size limit is lowered around the start, because a child
 * takes its limits from its parent, and put back after the wait.
 */
#include "kit/backends/tool_run.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "common/child_start.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

// Device and inode together identify a file, so the same program reached by another path or a link
// still matches.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The regular-file test is needed because a directory also passes X_OK. st is left filled for the
// caller's comparison with the running program.
bool IsExecutableFile(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The spawned child inherits the limit; the kit writes nothing while it
// waits, and then takes its own limit back.
class ChildFileSizeLimit {
 public:
  explicit ChildFileSizeLimit(std::uint64_t limit) {
    // When this returns early, active_ stays false and the destructor restores nothing.
    if (limit == 0 || ::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    struct rlimit lowered = saved_;
    // Only the soft limit changes, and only downwards: with 1 MiB in force, a request for 10 MiB
    // keeps 1 MiB. The hard limit stays, so the old soft one can be set again without privilege.
    if (lowered.rlim_cur == RLIM_INFINITY || lowered.rlim_cur > limit) lowered.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
      FailSystem("cannot limit the tool's output", errno);
    active_ = true;
  }
  ~ChildFileSizeLimit() {
    if (active_) ::setrlimit(RLIMIT_FSIZE, &saved_);
  }
  ChildFileSizeLimit(const ChildFileSizeLimit&) = delete;
  ChildFileSizeLimit& operator=(const ChildFileSizeLimit&) = delete;

 private:
  struct rlimit saved_ {};
  bool active_ = false;
};

}  // namespace

std::optional<std::string> LookUpTool(std::string_view name) {
  struct stat self {};
  const bool know_self = ::stat("/proc/self/exe", &self) == 0;
  const char* path_env = std::getenv("PATH");
  const auto found =
      common::FindOnSearchPath(common::SearchDirs(path_env != nullptr ? path_env : "/usr/bin:/bin"),
                               [&](const std::string& dir) -> std::optional<std::string> {
                                 std::string candidate = dir + "/" + std::string(name);
                                 struct stat st {};
                                 if (!IsExecutableFile(candidate, st)) return std::nullopt;
                                 if (know_self && SameFile(st, self)) return std::nullopt;
                                 return candidate;
                               });
  return found;
}

std::string FindTool(std::string_view name) {
  if (auto found = LookUpTool(name)) return *found;
  Fail(std::string(name) + " not found on PATH (the kit needs the host's " + std::string(name) +
       ")");
}

int ToolTimeoutSeconds() {
  const char* timeout = std::getenv("KALVREX_CHILD_TIMEOUT");
  // An unset variable is passed on as nullopt, which keeps it distinct from one set to an empty
  // string.
  return common::ChildTimeoutSeconds(timeout != nullptr ? std::optional<std::string_view>(timeout)
                                                        : std::nullopt);
}

int RunTool(const ToolRun& run) {
  common::ChildStart start;
  // at(0) throws on an empty argv, before anything is started.
  start.path = FindTool(run.argv.at(0));
  start.argv = run.argv;
  start.stdout_fd = run.stdout_fd;
  start.cwd = run.cwd;
  start.timeout_seconds = ToolTimeoutSeconds();
  // The back end writes to the same standard output: the kit's own lines
  // so far come before its.
  std::cout.flush();
  common::ChildEnd end;
  {
    // The block ends before the result is examined, so the kit has its own limit back by the time
    // a failure below is thrown.
    ChildFileSizeLimit limit(run.file_size_limit);
    end = common::StartAndWait(start);
  }
  if (end.start_errno != 0) FailSystem("cannot start " + start.path, end.start_errno);
  if (end.signal != 0) {
    Fail(run.argv[0] + " was killed by signal " + std::to_string(end.signal));
  }
  return end.exit_code;
}

}  // namespace kalvrex::kit
