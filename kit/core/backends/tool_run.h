#pragma once
// The host tools behind some kit programs (arj, lhasa, zip, unzip), found by
// their own names on PATH and started without a shell.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::kit {

struct ToolRun {
  std::vector<std::string> argv;  // argv[0]: the tool's name
  std::string cwd;                // empty: the kit program's own
  int stdout_fd = -1;             // -1: the kit program's own standard output
  // The largest file the tool may write (RLIMIT_FSIZE); 0: no limit. A
  // decoder handed a hostile member stops there instead of filling the disk.
  std::uint64_t file_size_limit = 0;
};

// The tool's path on PATH (never KALVREX_PATH, which may name the kit),
// skipping the running program itself: the kit's arj must not start itself.
std::string FindTool(std::string_view name);

// KALVREX_CHILD_TIMEOUT as the run has it: seconds a tool may run, 0 none.
int ToolTimeoutSeconds();

// The same search for a tool the kit can do without: nothing when absent.
std::optional<std::string> LookUpTool(std::string_view name);

// Starts the tool with standard input from the null device, waits for it
// and returns its exit code. A tool that cannot start or is killed fails.
int RunTool(const ToolRun& run);

}  // namespace kalvrex::kit
