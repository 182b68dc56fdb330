#pragma once
// The exit codes of a run, named once, and what each means, as --help and
// the README show them. A code of the run's own stops and of the headers
// that went wrong; the unchecked-I/O stop ends with the DOS error instead.
#include <array>
#include <string_view>

namespace kalvrex {

namespace exit_code {
inline constexpr int kComplete = 0;
inline constexpr int kNoLogOrConfig = 1;
inline constexpr int kUsageShown = 2;
inline constexpr int kNoDescription = 3;
inline constexpr int kDirNotEntered = 4;
inline constexpr int kNotOpened = 5;
inline constexpr int kBadHeader = 6;
inline constexpr int kFileKept = 7;
}  // namespace exit_code

struct ExitCodeRow {
  int code;
  std::string_view meaning;
};

inline constexpr std::array<ExitCodeRow, 8> kExitCodes = {{
    {exit_code::kComplete, "the run is complete"},
    {exit_code::kNoLogOrConfig,
     "kalvrex.log cannot be created, kalvrex.cfg is missing, or the home is too long"},
    {exit_code::kUsageShown,
     "the usage text was shown (no argument, /? or -?, or --check with another argument)"},
    {exit_code::kNoDescription,
     "file_id.diz cannot be created, or a header cannot be read for its Subj: lines"},
    {exit_code::kDirNotEntered,
     "autouue.cfg is missing, or a directory to scan or an echo area cannot be entered"},
    {exit_code::kNotOpened,
     "a header or the saved-headers file cannot be opened, or the latter holds no record"},
    {exit_code::kBadHeader, "a header has no File: line, or names a refused file"},
    {exit_code::kFileKept, "a file was kept because its archive could not be made or added to"},
}};

}  // namespace kalvrex
