#pragma once
// Names compared as DOS compares them: Latin letters without regard to
// case, every other byte as it is; and the one case-blind lookup of a name
// among a directory's entries that the program and the kit both follow.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvrex::common {

constexpr char LatinUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameNameCaseBlind(std::string_view a, std::string_view b);

// The name with its Latin letters in capitals.
std::string Capitals(std::string_view name);

// The first of the names that matches `name` case-blind, in byte order.
std::optional<std::string> FirstCaseBlindMatch(const std::vector<std::string>& names,
                                               std::string_view name);

// How many spellings match a name case-blind: two to the number of its
// Latin letters, at most 2^63.
std::uint64_t CaseBlindSpellings(std::string_view name);

// The first spelling of name in byte order that `exists` accepts, leaving
// out the name as written and, when they were asked for already (a
// lookup's second step), its capitals.
// Every entry that matches a name case-blind is one of its spellings, so
// asking for each of them answers as a listing would, at a cost that does
// not grow with the directory.
std::optional<std::string> FirstExistingSpelling(
    std::string_view name, bool capitals_asked,
    const std::function<bool(const std::string&)>& exists);

// How a lookup reaches one directory: whether an entry of exactly this
// name exists, and the names of all its entries.
struct DirectoryProbe {
  std::function<bool(const std::string& name)> exists;
  std::function<std::optional<std::vector<std::string>>()> list;
};

// The entry a name stands for: the exact name, then the all-capitals
// spelling, then the first case-blind match in byte order (capitals sort
// before small letters, so the second step is the third's answer when it
// exists, without a listing). Nothing when no entry matches.
std::optional<std::string> LookUpCaseBlind(std::string_view name, const DirectoryProbe& dir);

}  // namespace kalvrex::common
