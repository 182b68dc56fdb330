#pragma once
// The processes a test's child starts in turn, looked at after the child:
// a fake program writes their pids into a file, and the test waits (with a
// bound generous enough never to decide anything by timing) until each is
// gone. A process that has ended counts as gone even when nobody reaps it
// (a container's first process may not), and one that came back to the
// test is reaped.
#include <sys/types.h>

#include <string>
#include <vector>

namespace kalvrex::testing_support {

// The pids in the file, one a line, once it holds at least count of them
// (an empty list when it does not come to that in a minute).
std::vector<pid_t> WaitForPids(const std::string& path, std::size_t count);

// Whether the process is gone, waiting up to a minute for it.
bool EndsSoon(pid_t pid);

// Ends a process that a failed test left behind.
void KillLeftOver(pid_t pid);

}  // namespace kalvrex::testing_support
