#pragma once
// Starting a host program without a shell and waiting for its end, and the
// one search of a program along a list of directories.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::common {

struct ChildStart {
  std::string path;               // the program file, a host path
  std::vector<std::string> argv;  // argv[0] first
  bool stdout_null = false;       // standard output to the null device
  int stdout_fd = -1;             // else this descriptor, or -1: inherited
  std::string cwd;                // empty: the current directory is inherited
  int timeout_seconds = 0;        // 0: no limit; else ended when it runs longer
};

struct ChildEnd {
  int start_errno = 0;     // the errno of a start that failed, else 0
  int exit_code = 0;       // the child's exit code; 128 + the signal that ended it
  int signal = 0;          // the signal that ended it, 0 when it exited
  bool timed_out = false;  // ended for running past its time limit
};

// The time limit of a child in seconds, from the text of
// KALVREX_CHILD_TIMEOUT (nothing when unset): 3600 unless it is a whole
// number of seconds; 0 turns the limit off.
int ChildTimeoutSeconds(std::optional<std::string_view> setting);

// How long a child's process group has between SIGTERM and SIGKILL.
inline constexpr std::chrono::seconds kChildTermGrace{5};

// Standard input is always the null device: no child may sit waiting for an
// answer in an unattended run. The environment is inherited. The child is
// the leader of a process group of its own, which holds whatever it starts
// in turn; past its time limit that whole group is sent SIGTERM, and
// SIGKILL once the child has ended or kChildTermGrace is over; the child
// then ends as one killed by the signal that ended it. While it runs its
// group is watched by the ending signals (ending_signals.h).
ChildEnd StartAndWait(const ChildStart& child);

// The same start without the wait, for a parent that reads the child's
// output as it comes: the pid, or -1 with the errno in *start_errno.
int StartChild(const ChildStart& child, int* start_errno);
// Waits for a started child, ending it as StartAndWait does once
// deadline_seconds from now have passed (0: no limit).
ChildEnd WaitForChild(int pid, int deadline_seconds);
// Ends a started child and its group at once, as its time limit would, and
// reaps it.
ChildEnd EndChild(int pid);

// The directories of a ':'-separated search list. Empty and relative
// entries are skipped: they would mean the current directory, which holds
// the files that came in from the network.
std::vector<std::string> SearchDirs(std::string_view list);

// The first program that program_in finds, trying the directories in order.
std::optional<std::string> FindOnSearchPath(
    const std::vector<std::string>& dirs,
    const std::function<std::optional<std::string>(const std::string& dir)>& program_in);

}  // namespace kalvrex::common
