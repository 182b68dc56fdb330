#include "kit/backends/tool_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/unique_fd.h"
#include "kit/base/kit_failure.h"

extern char** environ;

namespace kalvrex::kit {

namespace {

// Standard input from the null device, standard output into the pipe, the
// default SIGPIPE, as a tool started from a shell has.
pid_t Spawn(const std::string& path, const ToolRun& run, int pipe_in) {
  std::vector<char*> args;
  for (const std::string& word : run.argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_in, 1);
  if (!run.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attr, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &signals);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::fflush(nullptr);
  pid_t pid = 0;
  const int err = ::posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) FailSystem("cannot start " + path, err);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) FailSystem("waitpid", errno);
  }
  return status;
}

}  // namespace

int RunToolInto(const ToolRun& run, MemberOutput& out) {
  const std::string path = FindTool(run.argv.at(0));
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) FailSystem("cannot make a pipe", errno);
  common::UniqueFd from_tool(ends[0]);
  common::UniqueFd to_kit(ends[1]);
  const pid_t pid = Spawn(path, run, to_kit.get());
  to_kit.Reset();
  try {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
      const ssize_t n = ::read(from_tool.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) FailSystem(run.argv[0] + "'s output", errno);
      if (n == 0) break;
      out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  } catch (...) {
    ::kill(pid, SIGKILL);
    Wait(pid);
    throw;
  }
  const int status = Wait(pid);
  if (WIFSIGNALED(status)) {
    Fail(run.argv[0] + " was killed by signal " + std::to_string(WTERMSIG(status)));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace kalvrex::kit
