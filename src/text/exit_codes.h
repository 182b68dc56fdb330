#pragma once
// The exit codes of a run and what each means, as --help shows them.
#include <array>
#include <string_view>

namespace kalvrex {

struct ExitCodeRow {
  int code;
  std::string_view meaning;
};

inline constexpr std::array<ExitCodeRow, 8> kExitCodes = {{
    {0, "the run is complete"},
    {1, "kalvrex.log cannot be created, kalvrex.cfg is missing, or the home is too long"},
    {2, "the usage text was shown (no argument, /? or -?)"},
    {3, "file_id.diz cannot be created, or a header cannot be read for its Subj: lines"},
    {4, "autouue.cfg is missing, or a directory to scan cannot be entered"},
    {5, "a header or the saved-headers file cannot be opened, or the latter holds no record"},
    {6, "a header has no File: line, or names a refused file"},
    {7, "a file was kept because its archive could not be made"},
}};

}  // namespace kalvrex
