/*
 * Follows processes that need not be the test's own children, by polling. Pids come from a file
 * that is read afresh on each pass until it holds enough of them; each pid is then probed until it
 * has ended or the time bound is reached.
 */
#include "support/process_family.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kalvrex::testing_support {

namespace {

constexpr auto kBound = std::chrono::seconds(60);
constexpr auto kStep = std::chrono::milliseconds(10);

std::vector<pid_t> PidsIn(const std::string& path) {
  std::vector<pid_t> pids;
  std::ifstream in(path);
  for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
  return pids;
}

// The state letter of /proc/PID/stat: after the name in parentheses, which
// may itself hold blanks and parentheses.
char StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string stat = text.str();
  // The last parenthesis closes the name: in "42 (a) b) S 1" it is at index 8, and the state is
  // two further on, at 10.
  const auto name_end = stat.rfind(')');
  return name_end == std::string::npos || name_end + 2 >= stat.size() ? '?' : stat[name_end + 2];
}

bool Gone(pid_t pid) {
  int status = 0;
  // Yields 0 for a child still running and -1 for a process that is not our child; both go on to
  // the checks below.
  if (::waitpid(pid, &status, WNOHANG) == pid) return true;  // ours, and reaped now
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  return StateOf(pid) == 'Z';  // ended; its reaper has not come
}

}  // namespace

std::vector<pid_t> WaitForPids(const std::string& path, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<pid_t> pids = PidsIn(path);
    if (pids.size() >= count) return pids;
    std::this_thread::sleep_for(kStep);
  }
  return {};
}

bool EndsSoon(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (!Gone(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStep);
  }
  return true;
}

void KillLeftOver(pid_t pid) {
  // To kill(), 0 or a negative pid means a whole process group or more, the test's own included.
  if (pid > 0) ::kill(pid, SIGKILL);
}

}  // namespace kalvrex::testing_support
