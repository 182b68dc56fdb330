/*
 * Compares names byte by byte after folding a to z, so bytes above 0x7F must match exactly.
 * LookUpCaseBlind makes up to two cheap probes before it asks for a listing, which
 * FirstCaseBlindMatch scans. FirstExistingSpelling searches by probes alone, and its cost doubles
 * with each letter; CaseBlindSpellings gives the size of that search.
 */
#include "common/case_blind.h"

namespace kalvrex::common {

namespace {

bool IsLatinLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LatinUpper(a[i]) != LatinUpper(b[i])) return false;
  }
  return true;
}

std::string Capitals(std::string_view name) {
  std::string capitals(name);
  for (char& c : capitals) c = LatinUpper(c);
  return capitals;
}

std::optional<std::string> FirstCaseBlindMatch(const std::vector<std::string>& names,
                                               std::string_view name) {
  const std::string* best = nullptr;
  for (const auto& candidate : names) {
    // Keeping the smallest match makes the answer independent of the order of names.
    if (SameNameCaseBlind(candidate, name) && (best == nullptr || candidate < *best)) {
      best = &candidate;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::uint64_t CaseBlindSpellings(std::string_view name) {
  unsigned letters = 0;
  for (const char c : name) letters += IsLatinLetter(c) ? 1U : 0U;
  // Shifting a 64-bit value by 64 or more is undefined, hence the cap. "A1.TXT" has four letters
  // and gives 16.
  return letters >= 63 ? std::uint64_t{1} << 63 : std::uint64_t{1} << letters;
}

std::optional<std::string> FirstExistingSpelling(
    std::string_view name, bool capitals_asked,
    const std::function<bool(const std::string&)>& exists) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (IsLatinLetter(name[i])) letters.push_back(i);
  }
  // Nothing is probed for so many letters, so an empty result here does not tell that no entry
  // matches.
  if (letters.size() >= 63) return std::nullopt;
  std::string spelling = Capitals(name);
  const std::string capitals = spelling;
  // All capitals is the spelling for bits 0, which is why the loop below starts at 1.
  if (!capitals_asked && capitals != name && exists(capitals)) return capitals;
  // Capitals sort before small letters, so counting up with the first
  // letter as the highest bit (set: small) walks the spellings in byte order.
  const std::uint64_t count = std::uint64_t{1} << letters.size();
  for (std::uint64_t bits = 1; bits < count; ++bits) {
    for (std::size_t j = 0; j < letters.size(); ++j) {
      // For "ab", bits 1, 2 and 3 give "Ab", "aB" and "ab".
      const bool small = ((bits >> (letters.size() - 1 - j)) & 1U) != 0;
      const char capital = capitals[letters[j]];
      spelling[letters[j]] = small ? static_cast<char>(capital - 'A' + 'a') : capital;
    }
    if (spelling != name && exists(spelling)) return spelling;
  }
  return std::nullopt;
}

std::optional<std::string> LookUpCaseBlind(std::string_view name, const DirectoryProbe& dir) {
  const std::string exact(name);
  if (dir.exists(exact)) return exact;
  const std::string capitals = Capitals(name);
  if (capitals != exact && dir.exists(capitals)) return capitals;
  const auto names = dir.list();
  // A listing that could not be had gives the same empty result as no match.
  if (!names) return std::nullopt;
  return FirstCaseBlindMatch(*names, name);
}

}  // namespace kalvrex::common
