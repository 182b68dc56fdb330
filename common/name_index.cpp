#include "common/name_index.h"

#include <algorithm>

#include "common/case_blind.h"
#include "common/host_path.h"

namespace kalvrex::common {

namespace {

bool IsCapitals(std::string_view name) {
  for (const char c : name) {
    if (LatinUpper(c) != c) return false;
  }
  return true;
}

template <typename Names>
bool HoldsExactly(const Names& names, const std::string& name) {
  const auto [first, last] = names.equal_range(name);
  for (auto it = first; it != last; ++it) {
    if (*it == name) return true;
  }
  return false;
}

}  // namespace

std::size_t CaseBlindIndex::FoldedHash::operator()(std::string_view name) const {
  return FoldedNameHash(name);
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

bool CaseBlindIndex::KnownMissing(const std::string& dir, std::span<const std::string_view> names,
                                  HeldHash held_hash) {
  if (watcher_ == nullptr) return false;
  const auto held = [this, &dir, names] {
    const auto it = dirs_.find(dir);
    if (it == dirs_.end()) return true;
    for (const std::string_view name : names) {
      if (it->second.names.Contains(FoldedNameHash(name))) return true;
    }
    return false;
  };
  // A hash held makes the answer "maybe" whatever reports are queued, unless
  // the caller expects them to drop it; only hashes not held need the
  // reports applied and the path looked at.
  if (held_hash == HeldHash::kMaybe && held()) return false;
  if (!Refresh()) {
    DropAll();
    return false;
  }
  // A report may have dropped the directory (held() then says "maybe").
  if (held()) return false;
  const auto it = dirs_.find(dir);
  if (!StillLeadsThere(dir, it->second)) return false;
  it->second.last_use = ++uses_;
  return true;
}

bool CaseBlindIndex::StillLeadsThere(const std::string& dir, const Dir& indexed) {
  // The path may lead elsewhere now (a directory on the way renamed).
  const auto identity = access_.identify(dir);
  if (identity && *identity == indexed.identity) return true;
  Drop(dir);
  return false;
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
  if (watcher_ != nullptr && !dirs_.empty() && !Refresh()) DropAll();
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
    std::vector<std::string> matches;
    const auto count = Scan(dir, [&](std::string_view entry) {
      if (SameNameCaseBlind(entry, name)) matches.emplace_back(entry);
    });
    if (!count) return {};
    if (*count >= index_from_) small_.erase(dir);
    return {FirstCaseBlindMatch(matches, name), true};
  }
  auto it = dirs_.find(dir);
  if (it != dirs_.end() && !StillLeadsThere(dir, it->second)) it = dirs_.end();
  std::optional<std::vector<std::string>> listed;
  Dir* indexed = it != dirs_.end() ? &it->second : Fill(dir, name, &listed);
  if (indexed == nullptr && listed) return {FirstCaseBlindMatch(*listed, name), true};
  if (indexed == nullptr) {
    if (auto answer = by_spellings()) return *std::move(answer);
    return ByListing(dir, name);
  }
  indexed->last_use = ++uses_;
  if (auto answer = ByIndex(*indexed, dir, name, capitals_asked)) return *std::move(answer);
  // A report that never came: trust the directory, not the index.
  Drop(dir);
  if (auto answer = by_spellings()) return *std::move(answer);
  return ByListing(dir, name);
}

std::optional<CaseBlindAnswer> CaseBlindIndex::ByIndex(Dir& indexed, const std::string& dir,
                                                       std::string_view name, bool capitals_asked) {
  // No entry of that hash: no spelling of the name is there.
  if (!indexed.names.Contains(FoldedNameHash(name))) return CaseBlindAnswer{std::nullopt, true};
  // The capitals come first in byte order, and one stat settles them.
  const std::string capitals = Capitals(name);
  if (!capitals_asked && capitals != name && access_.exists(JoinHostPath(dir, capitals))) {
    return CaseBlindAnswer{capitals, true};
  }
  const auto [first, last] = indexed.mixed.equal_range(capitals);
  const std::string* best = nullptr;
  for (auto match = first; match != last; ++match) {
    if (best == nullptr || *match < *best) best = &*match;
  }
  if (best == nullptr) return CaseBlindAnswer{std::nullopt, true};
  if (!access_.exists(JoinHostPath(dir, *best))) return std::nullopt;
  return CaseBlindAnswer{*best, true};
}

std::optional<std::size_t> CaseBlindIndex::Scan(const std::string& dir,
                                                const std::function<void(std::string_view)>& each) {
  std::size_t count = 0;
  const auto counted = [&](std::string_view entry) {
    ++count;
    each(entry);
  };
  if (access_.scan) {
    if (!access_.scan(dir, counted)) return std::nullopt;
    return count;
  }
  const auto listed = access_.list(dir);
  if (!listed) return std::nullopt;
  for (const auto& entry : *listed) counted(entry);
  return count;
}

CaseBlindIndex::Dir* CaseBlindIndex::Fill(const std::string& dir, std::string_view name,
                                          std::optional<std::vector<std::string>>* listed) {
  if (watcher_ == nullptr) return nullptr;
  // Room first, so that a watch this directory shares is not given up.
  if (dirs_.size() >= max_dirs_) Evict();
  // The watch first: a change after it is reported, one before it is listed.
  const int watch = watcher_->Watch(dir);
  if (watch < 0) return nullptr;
  const auto identity = access_.identify(dir);
  const auto give_up = [&] {
    if (by_watch_.count(watch) == 0) watcher_->Unwatch(watch);
  };
  FoldedHashSet names;
  std::unordered_multiset<std::string, FoldedHash, FoldedEqual> mixed;
  std::vector<std::string> matches;
  // A hash counted twice or not at all would make the index lie, so a
  // listing during which the directory changed is not kept: a change made
  // while it was read is both reported and maybe listed.
  bool changed = true;
  std::optional<std::size_t> count;
  for (int attempt = 0; attempt < 2 && changed; ++attempt) {
    names.Clear();
    mixed.clear();
    matches.clear();
    const auto each = [&](std::string_view entry) {
      names.Insert(FoldedNameHash(entry));
      if (!IsCapitals(entry)) mixed.emplace(entry);
      if (SameNameCaseBlind(entry, name)) matches.emplace_back(entry);
    };
    count = identity ? Scan(dir, each) : std::nullopt;
    if (!count) break;
    if (!Refresh(watch, &changed)) {
      DropAll();
      changed = true;
    }
  }
  if (!count || *count < index_from_ || changed) {
    give_up();
    if (count && *count < index_from_ && small_.size() < kMaxSmallDirs) small_.insert(dir);
    if (count) *listed = std::move(matches);
    return nullptr;
  }
  Dir& entry = dirs_[dir];
  entry.watch = watch;
  entry.identity = *identity;
  entry.names = std::move(names);
  entry.mixed = std::move(mixed);
  by_watch_.emplace(watch, &entry);
  return &entry;
}

bool CaseBlindIndex::Refresh(int pending, bool* pending_seen) {
  if (pending_seen != nullptr) *pending_seen = false;
  changes_.clear();
  const bool complete = watcher_->Drain(&changes_);
  for (const auto& change : changes_) {
    if (change.watch == pending && pending_seen != nullptr) *pending_seen = true;
    Apply(change);  // the directory's other paths, if any, take it as usual
  }
  return complete;
}

void CaseBlindIndex::Apply(const DirChange& change) {
  const auto [first, last] = by_watch_.equal_range(change.watch);
  if (first == last) return;
  if (change.kind == DirChange::Kind::kGone) {
    std::vector<Dir*> gone;
    for (auto it = first; it != last; ++it) gone.push_back(it->second);
    by_watch_.erase(change.watch);
    std::erase_if(dirs_, [&](const auto& entry) {
      return std::find(gone.begin(), gone.end(), &entry.second) != gone.end();
    });
    watcher_->Unwatch(change.watch);  // a moved directory keeps its watch otherwise
    return;
  }
  const std::uint32_t hash = FoldedNameHash(change.name);
  const bool mixed = !IsCapitals(change.name);
  for (auto it = first; it != last; ++it) {
    Dir& dir = *it->second;
    if (change.kind == DirChange::Kind::kAdded) {
      dir.names.Insert(hash);
      if (mixed && !HoldsExactly(dir.mixed, change.name)) dir.mixed.insert(change.name);
    } else {
      dir.names.Erase(hash);
      if (mixed) {
        const auto [same, end] = dir.mixed.equal_range(change.name);
        for (auto name = same; name != end; ++name) {
          if (*name == change.name) {
            dir.mixed.erase(name);
            break;
          }
        }
      }
    }
  }
}

void CaseBlindIndex::Drop(const std::string& dir) {
  const auto it = dirs_.find(dir);
  if (it == dirs_.end()) return;
  const int watch = it->second.watch;
  const auto [first, last] = by_watch_.equal_range(watch);
  for (auto entry = first; entry != last; ++entry) {
    if (entry->second == &it->second) {
      by_watch_.erase(entry);
      break;
    }
  }
  dirs_.erase(it);
  // Another path of the same directory may still use the watch.
  if (by_watch_.count(watch) == 0) watcher_->Unwatch(watch);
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
