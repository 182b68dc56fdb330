#pragma once
// Member names between the host (UTF-8) and the DOS archives' OEM code
// page (866), and the UTF-16 form that RAR keeps beside the OEM name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::kit {

// The CP866 form, or nothing when the text is not UTF-8 or holds a
// character that code page lacks.
std::optional<std::string> Utf8ToOem(std::string_view utf8);

// CP866 bytes as UTF-8 (every byte has a form).
std::string OemToUtf8(std::string_view oem);

// The OEM name an archive made on DOS would hold for a host name: its
// CP866 form, or '_' for each character code page 866 lacks.
std::string OemNameFor(std::string_view utf8);

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

// UTF-16 code units of a UTF-8 text (invalid bytes become U+FFFD), and back.
std::vector<char16_t> Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(const std::vector<char16_t>& units);

}  // namespace kalvrex::kit
