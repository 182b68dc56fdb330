#include "common/name_index.h"

#include "common/case_blind.h"
#include "common/host_path.h"

namespace kalvrex::common {

std::size_t CaseBlindIndex::FoldedHash::operator()(std::string_view name) const {
  std::size_t hash = 14695981039346656037ULL;  // FNV-1a over the folded bytes
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(LatinUpper(c));
    hash *= 1099511628211ULL;
  }
  return hash;
}

bool CaseBlindIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return SameNameCaseBlind(a, b);
}

CaseBlindIndex::CaseBlindIndex(DirWatcher* watcher, IndexedDirAccess access, std::size_t max_dirs,
                               std::size_t index_from, MissPolicy policy)
    : watcher_(watcher),
      access_(std::move(access)),
      max_dirs_(max_dirs == 0 ? 1 : max_dirs),
      index_from_(index_from),
      policy_(policy) {}

CaseBlindAnswer CaseBlindIndex::LookUp(const std::string& dir, std::string_view name,
                                       bool as_written_missing) {
  if (dirs_.contains(dir)) {
    // The index knows every spelling: past the name as written, which one
    // stat settles, it answers without asking for the capitals.
    if (!as_written_missing && access_.exists(JoinHostPath(dir, std::string(name)))) {
      return {std::string(name), true};
    }
    return FirstMatch(dir, name, false);
  }
  DirectoryProbe probe;
  probe.exists = [&](const std::string& entry) {
    if (as_written_missing && entry == name) return false;
    return access_.exists(JoinHostPath(dir, entry));
  };
  CaseBlindAnswer answer;
  bool asked = false;
  probe.list = [&]() -> std::optional<std::vector<std::string>> {
    asked = true;
    answer = FirstMatch(dir, name, true);
    if (!answer.entry) return std::vector<std::string>();
    return std::vector<std::string>{*answer.entry};
  };
  const auto found = LookUpCaseBlind(name, probe);
  if (asked) return answer;
  return {found, found.has_value()};
}

// A stat that misses costs about what listing 240 bytes of entries does
// (ext4, measured: 2.4 us against 0.35 us for an entry of 34 bytes); twice
// that, as a directory's size only bounds what it holds (ext4 gives even
// an empty one a whole block).
constexpr std::uint64_t kBytesListedPerProbe = 512;

std::optional<CaseBlindAnswer> CaseBlindIndex::BySpellings(const std::string& dir,
                                                           std::string_view name,
                                                           bool capitals_asked) {
  if (!access_.listing_bytes) return std::nullopt;
  const std::uint64_t spellings = CaseBlindSpellings(name);
  if (spellings > (std::uint64_t{1} << 20)) return std::nullopt;
  const std::uint64_t bytes = access_.listing_bytes(dir);
  if (bytes == 0 || (spellings - 1) * kBytesListedPerProbe > bytes) return std::nullopt;
  return CaseBlindAnswer{FirstExistingSpelling(name, capitals_asked,
                                               [&](const std::string& spelling) {
                                                 return access_.exists(JoinHostPath(dir, spelling));
                                               }),
                         true};
}

CaseBlindAnswer CaseBlindIndex::ByListing(const std::string& dir, std::string_view name) {
  const auto names = access_.list(dir);
  if (!names) return {};
  return {FirstCaseBlindMatch(*names, name), true};
}

CaseBlindAnswer CaseBlindIndex::FirstMatch(const std::string& dir, std::string_view name,
                                           bool capitals_asked) {
  if (watcher_ != nullptr && !dirs_.empty()) {
    changes_.clear();
    const bool complete = watcher_->Drain(&changes_);
    if (complete) {
      Apply(changes_);
    } else {
      DropAll();
    }
  }
  // Where no index answers, the spellings are weighed against a listing
  // once a lookup: each weighing stats the directory.
  bool spellings_declined = false;
  const auto by_spellings = [&]() -> std::optional<CaseBlindAnswer> {
    if (spellings_declined) return std::nullopt;
    auto answer = BySpellings(dir, name, capitals_asked);
    spellings_declined = !answer;
    return answer;
  };
  if (policy_ == MissPolicy::kSpellingsFirst && !dirs_.contains(dir)) {
    if (auto answer = by_spellings()) return *std::move(answer);
  }
  if (small_.contains(dir)) {
    // Listing a small directory costs no more than keeping its index.
    if (auto answer = by_spellings()) return *std::move(answer);
    const auto names = access_.list(dir);
    if (!names) return {};
    if (names->size() >= index_from_) small_.erase(dir);
    return {FirstCaseBlindMatch(*names, name), true};
  }
  auto it = dirs_.find(dir);
  if (it != dirs_.end()) {
    // The path may lead elsewhere now (a directory on the way renamed).
    const auto identity = access_.identify(dir);
    if (!identity || *identity != it->second.identity) {
      Drop(dir);
      it = dirs_.end();
    }
  }
  std::optional<std::vector<std::string>> listed;
  Dir* indexed = it != dirs_.end() ? &it->second : Fill(dir, &listed);
  if (indexed == nullptr && listed) return {FirstCaseBlindMatch(*listed, name), true};
  if (indexed == nullptr) {
    if (auto answer = by_spellings()) return *std::move(answer);
    return ByListing(dir, name);
  }
  indexed->last_use = ++uses_;
  const auto [first, last] = indexed->names.equal_range(std::string(name));
  const std::string* best = nullptr;
  for (auto match = first; match != last; ++match) {
    if (best == nullptr || *match < *best) best = &*match;
  }
  if (best == nullptr) return {std::nullopt, true};
  std::string entry = *best;
  if (access_.exists(JoinHostPath(dir, entry))) return {entry, true};
  // A report that never came: trust the directory, not the index.
  Drop(dir);
  if (auto answer = by_spellings()) return *std::move(answer);
  return ByListing(dir, name);
}

CaseBlindIndex::Dir* CaseBlindIndex::Fill(const std::string& dir,
                                          std::optional<std::vector<std::string>>* listed) {
  if (watcher_ == nullptr) return nullptr;
  // Room first, so that a watch this directory shares is not given up.
  if (dirs_.size() >= max_dirs_) Evict();
  // The watch first: a change after it is reported, one before it is listed.
  const int watch = watcher_->Watch(dir);
  if (watch < 0) return nullptr;
  const auto identity = access_.identify(dir);
  auto names = identity ? access_.list(dir) : std::nullopt;
  if (!names || names->size() < index_from_) {
    bool shared = false;
    for (const auto& [path, other] : dirs_) shared = shared || other.watch == watch;
    if (!shared) watcher_->Unwatch(watch);
    if (names && small_.size() < kMaxSmallDirs) small_.insert(dir);
    *listed = std::move(names);
    return nullptr;
  }
  Dir& entry = dirs_[dir];
  entry.watch = watch;
  entry.identity = *identity;
  entry.names.clear();
  entry.names.reserve(names->size());
  for (const auto& name : *names) entry.names.insert(name);
  return &entry;
}

void CaseBlindIndex::Apply(const std::vector<DirChange>& changes) {
  for (const auto& change : changes) {
    for (auto it = dirs_.begin(); it != dirs_.end();) {
      Dir& dir = it->second;
      if (dir.watch != change.watch) {
        ++it;
        continue;
      }
      if (change.kind == DirChange::Kind::kGone) {
        it = dirs_.erase(it);
        watcher_->Unwatch(change.watch);  // a moved directory keeps its watch otherwise
        continue;
      }
      const auto [first, last] = dir.names.equal_range(change.name);
      auto same = first;
      while (same != last && *same != change.name) ++same;
      if (change.kind == DirChange::Kind::kAdded && same == last) dir.names.insert(change.name);
      if (change.kind == DirChange::Kind::kRemoved && same != last) dir.names.erase(same);
      ++it;
    }
  }
}

void CaseBlindIndex::Drop(const std::string& dir) {
  const auto it = dirs_.find(dir);
  if (it == dirs_.end()) return;
  const int watch = it->second.watch;
  dirs_.erase(it);
  for (const auto& [path, other] : dirs_) {
    if (other.watch == watch) return;  // another path of the same directory still uses it
  }
  watcher_->Unwatch(watch);
}

void CaseBlindIndex::DropAll() {
  while (!dirs_.empty()) Drop(dirs_.begin()->first);
}

void CaseBlindIndex::Evict() {
  auto oldest = dirs_.begin();
  for (auto it = dirs_.begin(); it != dirs_.end(); ++it) {
    if (it->second.last_use < oldest->second.last_use) oldest = it;
  }
  if (oldest != dirs_.end()) Drop(oldest->first);
}

}  // namespace kalvrex::common
