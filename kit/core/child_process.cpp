/*
 * Looks a tool up on PATH and runs it with posix_spawn, waiting as long as it takes. The child's
 * input, output and directory are set by spawn actions, and its wait status becomes an exit code
 * or a failure.
 */
#include "core/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/kit_failure.h"

extern char** environ;

namespace kalvrex::kit {

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsExecutableFile(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Makes sure the file actions of a spawn are released on every path.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

std::string FindTool(std::string_view name) {
  struct stat self {};
  bool know_self = ::stat("/proc/self/exe", &self) == 0;
  const char* path_env = std::getenv("PATH");
  std::string search = path_env != nullptr ? path_env : "/usr/bin:/bin";
  std::size_t start = 0;
  // With <=, a trailing colon still yields its empty entry, which means the current directory: for
  // "/bin:" the second round starts at 5, the string's size, and the next start, 6, ends the loop.
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    std::string dir = search.substr(start, end - start);
    // Moved on before the checks below, since their continue would otherwise try the same entry
    // forever.
    start = end + 1;
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(name);
    struct stat st {};
    if (!IsExecutableFile(candidate, st)) continue;
    if (know_self && SameFile(st, self)) continue;
    return candidate;
  }
  Fail(std::string(name) + " not found on PATH (the kit needs the host's " + std::string(name) +
       ")");
}

int RunTool(const ToolRun& run) {
  std::string path = FindTool(run.argv.at(0));
  std::vector<char*> argv;
  // The pointers lead into run.argv, which must stay unchanged until the spawn; the cast only
  // suits the C signature.
  for (const std::string& word : run.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  SpawnActions spawn;
  // A tool that asks a question reads end of file at once instead of waiting on the kit's own
  // input.
  posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
  if (run.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&spawn.actions, run.stdout_fd, 1);
  if (!run.cwd.empty()) posix_spawn_file_actions_addchdir_np(&spawn.actions, run.cwd.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &spawn.actions, nullptr, argv.data(), environ);
  if (rc != 0) FailSystem("cannot start " + path, rc);
  int status = 0;
  // A signal handled by the kit can interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) FailSystem("waiting for " + path, errno);
  }
  if (WIFSIGNALED(status)) {
    Fail(run.argv[0] + " was killed by signal " + std::to_string(WTERMSIG(status)));
  }
  // Without WUNTRACED a stopped child is not reported, so what is left here is a normal exit.
  return WEXITSTATUS(status);
}

}  // namespace kalvrex::kit
