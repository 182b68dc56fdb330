#include "run/log_level.h"

#include <array>

#include "text/cp866.h"

namespace kalvrex {

namespace {

// Error messages: "ERROR : ...", "Ошибка : ...", "Не могу ...".
constexpr std::array<std::string_view, 3> kErrorStarts = {"ERROR", "Ошибка"_cp, "Не могу"_cp};

// A file kept unpacked ("оставлен: архив ...", "оставлен: архиватор вернул
// код ..."), a command ended by the time limit, and a file gone without its
// archive. A header merely left for a later run ("... оставлен." for a file
// not there yet or still arriving) is the normal course of a node and stays
// at the info level.
constexpr std::array<std::string_view, 3> kErrorWords = {" оставлен: "_cp, kTimeLimitWords,
                                                         " не найден и нет в архиве "_cp};

// "Файл N не найден.": the usage end, or a saved-headers file missing.
constexpr std::string_view kMissingEnd = " не найден."_cp;

}  // namespace

platform::SystemLogLevel LogLineLevel(std::string_view line) {
  bool error = line.ends_with(kMissingEnd);
  for (const std::string_view start : kErrorStarts) error = error || line.starts_with(start);
  for (const std::string_view word : kErrorWords) {
    error = error || line.find(word) != std::string_view::npos;
  }
  return error ? platform::SystemLogLevel::kError : platform::SystemLogLevel::kInfo;
}

}  // namespace kalvrex
