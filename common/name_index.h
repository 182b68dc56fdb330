#pragma once
// Case-blind lookup at a cost that does not grow with the directory: per
// directory, the hashes of its entries' case-folded names, filled by one
// listing after a watch was set and kept exact by the watch's reports, and
// the spellings of the names it was asked for. Where no watch can be had, a
// miss asks for each case spelling of the name when that costs less than a
// listing, and lists the directory otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/dir_watch.h"
#include "common/folded_hash_set.h"

namespace kalvrex::common {

// What a hash the index holds of a name asked about says: "maybe" at once,
// for a name that is most likely there (the answer then costs nothing), or
// nothing until the change reports queued are applied, for a name about to
// be made, most likely missing, perhaps erased a moment ago.
enum class HeldHash { kMaybe, kAfterReports };

// Which directory a path leads to: the device and inode of its end.
struct DirIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const DirIdentity&) const = default;
};

// How the index reaches the file system.
struct IndexedDirAccess {
  std::function<bool(const std::string& path)> exists;
  // Nothing when the path is not a directory.
  std::function<std::optional<DirIdentity>(const std::string& dir)> identify;
  std::function<std::optional<std::vector<std::string>>(const std::string& dir)> list;
  // How many bytes the directory's entries take, as its size says; 0 when
  // that is not known or dir is no directory. Unset: a miss never asks for
  // each spelling.
  std::function<std::uint64_t(const std::string& dir)> listing_bytes;
  // The directory's entries one by one, without holding them all; false
  // when it cannot be read. Unset: list is used.
  std::function<bool(const std::string& dir, const std::function<void(std::string_view)>& each)>
      scan = nullptr;
};

// In what order a miss is answered where no index of the directory is kept.
enum class MissPolicy {
  // A long run: the index, which one listing fills and later misses reuse.
  kIndexFirst,
  // A short-lived program that makes one or two lookups: asking for each
  // spelling when that costs less than a listing, the index otherwise.
  kSpellingsFirst,
};

// The running host's file system.
IndexedDirAccess HostDirAccess();

// What a lookup found: the entry, and whether the directory was seen to be
// one (so a caller about to make a new name there need not look again).
struct CaseBlindAnswer {
  std::optional<std::string> entry;
  bool dir_seen = false;
};

class CaseBlindIndex {
 public:
  // watcher may be null: then every miss lists. At most max_dirs directories
  // are indexed at once; the one least recently asked about goes first. An
  // index is a watch and four bytes a name, and it is kept: a walk that
  // goes round thousands of echo areas fills each one once, not once a
  // visit. A directory of fewer than index_from entries is listed on every
  // miss instead; a short-lived program, which makes one or two lookups,
  // asks for that. Opening a directory and reading it to the end are five
  // calls, the index's answer two.
  CaseBlindIndex(DirWatcher* watcher, IndexedDirAccess access, std::size_t max_dirs = 4096,
                 std::size_t index_from = 0, MissPolicy policy = MissPolicy::kIndexFirst);

  // The entry that name stands for in dir, by LookUpCaseBlind's rule. A
  // caller that has just found the name as written missing says so, and
  // that spelling is not looked for again.
  CaseBlindAnswer LookUp(const std::string& dir, std::string_view name,
                         bool as_written_missing = false);

  // True only when dir is indexed, its reports applied, its path still
  // leads to the directory the index was made of, and no entry there
  // matches any of the names case-blind: a caller may then take them as
  // missing without asking the directory (two calls, where a miss asked is
  // four). False says nothing.
  bool KnownMissing(const std::string& dir, std::span<const std::string_view> names,
                    HeldHash held_hash = HeldHash::kMaybe);

 private:
  struct FoldedHash {
    std::size_t operator()(std::string_view name) const;
  };
  struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };
  struct Dir {
    int watch = -1;
    DirIdentity identity;
    std::uint64_t last_use = 0;
    FoldedHashSet names;  // every entry
    // The entries not spelled in capitals, by name: a name in capitals is
    // found by one stat of the capitals, any other only by its spelling.
    std::unordered_multiset<std::string, FoldedHash, FoldedEqual> mixed;
  };

  // The answer past the name as written; capitals_asked: the all-capitals
  // spelling was found missing too.
  CaseBlindAnswer FirstMatch(const std::string& dir, std::string_view name, bool capitals_asked);
  CaseBlindAnswer ByListing(const std::string& dir, std::string_view name);
  // Whether dir's path still leads to the directory indexed; the index is
  // dropped when it does not.
  bool StillLeadsThere(const std::string& dir, const Dir& indexed);
  // The answer of dir's index, or nothing when the index was found wrong.
  std::optional<CaseBlindAnswer> ByIndex(Dir& indexed, const std::string& dir,
                                         std::string_view name, bool capitals_asked);
  // Each spelling asked for, when that costs less than listing dir.
  std::optional<CaseBlindAnswer> BySpellings(const std::string& dir, std::string_view name,
                                             bool capitals_asked);
  // A new index of dir, or nothing: then *listed holds the entries of the
  // listing made that match name, if one was made (a directory too small
  // to be worth an index is listed each time).
  Dir* Fill(const std::string& dir, std::string_view name,
            std::optional<std::vector<std::string>>* listed);
  // Lists dir, each entry to `each`; the count of entries, or nothing.
  std::optional<std::size_t> Scan(const std::string& dir,
                                  const std::function<void(std::string_view)>& each);
  // The reports queued so far applied; false when some were lost, and then
  // nothing indexed is trusted any more. Reports of the watch `pending`
  // (one being filled) are not applied: *pending_seen says whether any came.
  bool Refresh(int pending = -1, bool* pending_seen = nullptr);
  void Apply(const DirChange& change);
  void Drop(const std::string& dir);
  void DropAll();
  void Evict();

  static constexpr std::size_t kMaxSmallDirs = 4096;

  DirWatcher* watcher_;
  IndexedDirAccess access_;
  std::size_t max_dirs_;
  std::size_t index_from_;
  MissPolicy policy_;
  std::uint64_t uses_ = 0;
  std::unordered_map<std::string, Dir> dirs_;
  std::unordered_multimap<int, Dir*> by_watch_;  // two paths may share a watch
  std::unordered_set<std::string> small_;        // listed on every miss
  std::vector<DirChange> changes_;               // reused between drains
};

}  // namespace kalvrex::common
