#pragma once
// The colour text console. Texts are CP866; the implementation decides how
// they reach the terminal (UTF-8 or the raw bytes) and whether escapes go out.
#include <string_view>

namespace kalvrex::platform {

// Numbers of the 16-colour text palette.
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kLightGrey = 7;
inline constexpr int kWhite = 15;

class Console {
 public:
  virtual ~Console() = default;
  virtual void Clear() = 0;
  virtual void SetColor(int color) = 0;
  // One line, CP866 text; the line end is added.
  virtual void WriteLine(std::string_view text) = 0;
  // One line that is host text already (UTF-8), as a child program prints
  // it: on standard output, or on standard error for a fault. A failed
  // write is not the program's to stop on, as a child's would not be.
  virtual void WriteHostLine(std::string_view text, bool to_stderr) = 0;
};

}  // namespace kalvrex::platform
