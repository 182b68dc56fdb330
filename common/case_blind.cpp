#include "common/case_blind.h"

namespace kalvrex::common {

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
    if (SameNameCaseBlind(candidate, name) && (best == nullptr || candidate < *best)) {
      best = &candidate;
    }
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

std::optional<std::string> LookUpCaseBlind(std::string_view name, const DirectoryProbe& dir) {
  const std::string exact(name);
  if (dir.exists(exact)) return exact;
  const std::string capitals = Capitals(name);
  if (capitals != exact && dir.exists(capitals)) return capitals;
  const auto names = dir.list();
  if (!names) return std::nullopt;
  return FirstCaseBlindMatch(*names, name);
}

}  // namespace kalvrex::common
