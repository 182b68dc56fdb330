#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_error.h"

extern char** environ;

namespace kalvrex::platform {

namespace {

constexpr int kDosInvalidFormat = 11;

// DOS's load-and-execute errors where the host has a like cause.
int StartErrorOf(int err) {
  switch (err) {
    case ENOEXEC:
      return kDosInvalidFormat;
    case ENOMEM:
    case E2BIG:
      return kDosOutOfMemory;
    default:
      return DosErrorFromErrno(err);
  }
}

// The parent ignores SIGPIPE; a child gets the default back, as from a shell.
void DefaultSignals(posix_spawnattr_t* attr) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attr, &defaults);
  posix_spawnattr_setsigmask(attr, &none);
  posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

ChildOutcome RunHostProgram(const std::string& host_path, const std::vector<std::string>& argv,
                            ChildStdout out) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // No child may sit waiting for an answer in an unattended run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out == ChildStdout::kNull) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  DefaultSignals(&attr);

  std::fflush(nullptr);  // what the program wrote comes before the child's output
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, host_path.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);

  ChildOutcome outcome;
  if (err != 0) {
    outcome.start_error = StartErrorOf(err);
    return outcome;
  }
  outcome.exit_code = WaitFor(pid);
  return outcome;
}

}  // namespace kalvrex::platform
