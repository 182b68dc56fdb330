/*
 * Checks CaseBlindIndex, which finds a directory entry whatever its letter case and remembers
 * directories so that they need not be listed again. Tree plays the file system and the watcher at
 * once: a change to a watched directory is queued as a report, which the index collects through
 * Drain. Tree also counts probes, listings and identity looks, so the tests check both the answer
 * and what it cost. The last tests cover a listing crossed by a change and the hash set for folded
 * names.
 */
#include "common/name_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/case_blind.h"

namespace kalvrex::common {
namespace {

// Directories as sets of names, each change reported to the watches, and
// the listings counted.
class Tree : public DirWatcher {
 public:
  std::map<std::string, std::set<std::string>> dirs;
  std::map<std::string, int> listings;
  std::uint64_t listing_bytes = 0;  // what every directory's size says
  // Questions about one full path. Tests set this and identity_looks back to 0 after filling the
  // index, so that only the step under test is counted.
  int probes = 0;
  int identity_looks = 0;
  std::uint64_t device = 1;  // changed: every path leads to another directory
  bool watchable = true;
  // Run once, as the next listing ends: a change made by someone else in a
  // part of the directory that the listing has read already.
  std::function<void()> during_listing;

  // The set changes before the report is queued, so whoever reads the report finds the directory
  // already in its new state.
  void Add(const std::string& dir, const std::string& name) {
    dirs[dir].insert(name);
    Report(dir, DirChange::Kind::kAdded, name);
  }
  void Remove(const std::string& dir, const std::string& name) {
    dirs[dir].erase(name);
    Report(dir, DirChange::Kind::kRemoved, name);
  }

  int Watch(const std::string& dir) override {
    if (!watchable || !dirs.contains(dir)) return -1;
    // Numbers count up from 1 and are not reused, so a report queued under an old watch can't be
    // taken for one of a newer watch.
    watches[dir] = next;
    return next++;
  }
  // Reports already queued under this number stay queued, so the next Drain may still deliver
  // changes for a watch that has been given up.
  void Unwatch(int watch) override {
    std::erase_if(watches, [watch](const auto& entry) { return entry.second == watch; });
  }
  bool Drain(std::vector<DirChange>* changes) override {
    changes->insert(changes->end(), queued.begin(), queued.end());
    queued.clear();
    return true;
  }

  IndexedDirAccess Access() {
    return {[this](const std::string& path) {
              ++probes;
              // The last slash parts directory from name: "/in/K1.RAR" asks the set of "/in" for
              // "K1.RAR".
              const auto slash = path.rfind('/');
              const auto dir = dirs.find(path.substr(0, slash));
              return dir != dirs.end() && dir->second.contains(path.substr(slash + 1));
            },
            [this](const std::string& dir) -> std::optional<DirIdentity> {
              ++identity_looks;
              if (!dirs.contains(dir)) return std::nullopt;
              // The path's hash serves as the file number, so a path keeps its identity until a
              // test changes the device.
              return DirIdentity{device, std::hash<std::string>()(dir)};
            },
            [this](const std::string& dir) -> std::optional<std::vector<std::string>> {
              if (!dirs.contains(dir)) return std::nullopt;
              ++listings[dir];
              std::vector<std::string> names(dirs[dir].begin(), dirs[dir].end());
              // The names are copied before the hook runs, so the caller gets a list without the
              // change while the report of it is already queued. The exchange empties the hook
              // first, which keeps a later listing from running it again.
              if (during_listing) std::exchange(during_listing, nullptr)();
              return names;
            },
            [this](const std::string& dir) -> std::uint64_t {
              return dirs.contains(dir) ? listing_bytes : 0;
            }};
  }

 private:
  void Report(const std::string& dir, DirChange::Kind kind, const std::string& name) {
    // Without a watch nothing is queued: a change made before Watch shows only in a listing made
    // after it.
    if (const auto watch = watches.find(dir); watch != watches.end()) {
      queued.push_back({watch->second, kind, name});
    }
  }
  std::map<std::string, int> watches;
  std::vector<DirChange> queued;
  int next = 1;
};

TEST(NameIndexTest, SmallDirectoriesAreListedLargeOnesIndexed) {
  Tree tree;
  for (int i = 0; i < 3; ++i) tree.Add("/small", "f" + std::to_string(i));
  for (int i = 0; i < 20; ++i) tree.Add("/large", "f" + std::to_string(i));
  // Up to 64 directories are remembered, and one needs about 10 entries to be worth indexing: 3
  // fall short, 20 do not.
  CaseBlindIndex index(&tree, tree.Access(), 64, 10);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(index.LookUp("/small", "file_id.diz").entry, std::nullopt);
    EXPECT_EQ(index.LookUp("/large", "file_id.diz").entry, std::nullopt);
  }
  EXPECT_EQ(tree.listings["/small"], 4);
  EXPECT_EQ(tree.listings["/large"], 1);
  // A small directory that grows is indexed from then on.
  for (int i = 3; i < 12; ++i) tree.Add("/small", "f" + std::to_string(i));
  tree.Add("/small", "File_Id.Diz");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(index.LookUp("/small", "FILE_ID.diz").entry, "File_Id.Diz");
  // Four listings came from the first loop, so the three lookups after the growth cost two, and at
  // least one of them was answered without a listing.
  EXPECT_EQ(tree.listings["/small"], 6);
}

TEST(NameIndexTest, TheLeastRecentlyAskedDirectoryMakesRoom) {
  Tree tree;
  for (const char* dir : {"/a", "/b", "/c"}) {
    for (int i = 0; i < 5; ++i) tree.Add(dir, "f" + std::to_string(i));
  }
  // Room for two directories, and a size limit of 1 so that five entries are enough to be indexed.
  CaseBlindIndex index(&tree, tree.Access(), 2, 1);
  // /a and /b are listed and fill both places. Asking /a again makes /b the older one, so /c
  // pushes out /b, and the final /b is listed a second time and pushes out /c.
  for (const char* dir : {"/a", "/b", "/a", "/c", "/a", "/b"}) {
    EXPECT_EQ(index.LookUp(dir, "none").entry, std::nullopt);
  }
  EXPECT_EQ(tree.listings["/a"], 1);
  EXPECT_EQ(tree.listings["/b"], 2) << "made room for /c, listed again after";
  EXPECT_EQ(tree.listings["/c"], 1);
  // /c made room for /b in turn: its change is found by a new listing.
  tree.Add("/c", "NONE.txt");
  EXPECT_EQ(index.LookUp("/c", "none.TXT").entry, "NONE.txt");
  EXPECT_EQ(tree.listings["/c"], 2);
}

TEST(NameIndexTest, AnIndexedDirectoryAnswersForEverySpellingButTheOneAsWritten) {
  Tree tree;
  for (int i = 0; i < 20; ++i) tree.Add("/in", "f" + std::to_string(i));
  CaseBlindIndex index(&tree, tree.Access(), 64, 10);
  EXPECT_EQ(index.LookUp("/in", "none").entry, std::nullopt);  // fills the index
  tree.Add("/in", "K1.RAR");
  tree.Add("/in", "k1.Rar");
  tree.probes = 0;
  EXPECT_EQ(index.LookUp("/in", "k2.rar").entry, std::nullopt);
  EXPECT_EQ(tree.probes, 1) << "the name as written only";
  tree.probes = 0;
  // The true leaves out the probe for the name as written, so the single probe counted is the one
  // for "K1.RAR". That entry also wins over "k1.Rar" in byte order.
  EXPECT_EQ(index.LookUp("/in", "k1.rar", true).entry, "K1.RAR");
  EXPECT_EQ(tree.probes, 1) << "the index's answer confirmed";
  EXPECT_EQ(index.LookUp("/in", "k1.Rar").entry, "k1.Rar") << "as written comes first";
  EXPECT_EQ(tree.listings["/in"], 1);
}

TEST(NameIndexTest, AskingForEachSpellingFindsWhatAListingFinds) {
  struct Case {
    std::string name;
    std::vector<std::string> entries;
  };
  const std::vector<Case> cases = {
      {"k1.rar", {}},
      {"k1.rar", {"k1.rAr"}},
      {"k1.rar", {"k1.rAr", "K1.rar", "k1.Rar"}},  // the first in byte order wins
      {"K1.RAR", {"k1.rar"}},
      {"a-1_\xD0\x90.z", {"A-1_\xD0\x90.Z", "a-1_\xD0\xB0.z"}},  // only Latin letters fold
      {"12345", {"12345"}},
      {"k1.rar", {"k1.rarx", "k1rar", "k2.rar"}},
  };
  for (const auto& c : cases) {
    const std::set<std::string> present(c.entries.begin(), c.entries.end());
    int asked = 0;
    // The set answers for the directory, and the counter checks that no more names are asked for
    // than there are spellings: "k1.rar" has four letters, so at most 2^4 = 16.
    const auto found = FirstExistingSpelling(c.name, true, [&](const std::string& spelling) {
      ++asked;
      return present.contains(spelling);
    });
    auto expected = FirstCaseBlindMatch(c.entries, c.name);
    // The name as written and its capitals are tried before this search in a full lookup, so a
    // match on either is not expected from it. That is why "12345", which has no other spelling,
    // must give nothing.
    if (expected == c.name || expected == Capitals(c.name)) expected.reset();  // the first steps
    EXPECT_EQ(found, expected) << c.name;
    EXPECT_LE(static_cast<std::uint64_t>(asked), CaseBlindSpellings(c.name)) << c.name;
  }
}

TEST(NameIndexTest, AShortLivedLookupAsksForSpellingsWhileThatIsCheaperThanAListing) {
  Tree tree;
  for (int i = 0; i < 200; ++i) tree.Add("/in", "K" + std::to_string(i) + ".TXT");
  tree.Add("/in", "k7.Rar");
  // The size stands for what a listing would cost, here 64 bytes for each of 200 entries, and is
  // weighed against the number of spellings.
  tree.listing_bytes = 200 * 64;
  CaseBlindIndex index(&tree, tree.Access(), 64, 128, MissPolicy::kSpellingsFirst);
  // Four letters: sixteen spellings, cheaper than listing 200 entries.
  EXPECT_EQ(index.LookUp("/in", "K7.rar").entry, "k7.Rar");
  EXPECT_EQ(index.LookUp("/in", "K8.rar").entry, std::nullopt);
  EXPECT_EQ(tree.listings["/in"], 0);
  // Two lookups of four letters each: 16 spellings apiece, with the name as written and the
  // capitals among them.
  EXPECT_LE(tree.probes, 2 * 16);
  // Nine letters are 512 spellings: a listing is cheaper, and it fills the
  // index, which later misses use.
  tree.Add("/in", "File_Id.Diz");
  EXPECT_EQ(index.LookUp("/in", "file_id.diz").entry, "File_Id.Diz");
  EXPECT_EQ(index.LookUp("/in", "k9.rar").entry, std::nullopt);
  EXPECT_EQ(tree.listings["/in"], 1);
}

TEST(NameIndexTest, ALongRunAsksForSpellingsOnlyWhereNoWatchCanBeHad) {
  for (const bool watchable : {true, false}) {
    Tree tree;
    tree.watchable = watchable;
    for (int i = 0; i < 200; ++i) tree.Add("/in", "K" + std::to_string(i) + ".TXT");
    tree.listing_bytes = 200 * 64;
    CaseBlindIndex index(&tree, tree.Access());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(index.LookUp("/in", "K7.rar").entry, std::nullopt);
    // With a watch, the first miss lists the directory and the other two use the index. Without
    // one, an index could not be kept up to date, so spellings are asked for and nothing is
    // listed.
    EXPECT_EQ(tree.listings["/in"], watchable ? 1 : 0) << watchable;
  }
}

TEST(NameIndexTest, AMissIsKnownWithoutALookOnlyWhereTheIndexIsSure) {
  struct Case {
    const char* what;
    std::function<void(Tree&)> change;  // after the index was filled
    std::string dir;
    std::string name;
    bool known_missing;
    // The identity is looked at only when the index is about to say "missing". An answer of "not
    // known" costs no look, except where the look itself finds that the path leads elsewhere.
    int looks;  // at the directory's path
    HeldHash held_hash = HeldHash::kMaybe;
  };
  // False means "not known", not "there". With the default kMaybe, the hash still held for f3 is
  // enough for false although the file is gone; kAfterReports takes in the removal first and can
  // say true. The added File_Id.Diz shows that waiting reports are also read before a name is
  // called missing.
  const std::vector<Case> cases = {
      {"no spelling there", nullptr, "/in", "file_id.diz", true, 1},
      {"there in another case", nullptr, "/in", "F1", false, 0},
      {"made by someone else", [](Tree& t) { t.Add("/in", "File_Id.Diz"); }, "/in", "file_id.diz",
       false, 0},
      {"taken away by someone else", [](Tree& t) { t.Remove("/in", "f3"); }, "/in", "F3", false, 0},
      {"taken away, asked once the reports are in", [](Tree& t) { t.Remove("/in", "f3"); }, "/in",
       "F3", true, 1, HeldHash::kAfterReports},
      {"there, asked once the reports are in", nullptr, "/in", "F3", false, 0,
       HeldHash::kAfterReports},
      {"a directory never indexed", nullptr, "/other", "x", false, 0},
      {"the path leads elsewhere now", [](Tree& t) { t.device = 2; }, "/in", "file_id.diz", false,
       1},
  };
  for (const auto& c : cases) {
    Tree tree;
    for (int i = 0; i < 20; ++i) tree.Add("/in", "f" + std::to_string(i));
    tree.Add("/other", "x0");
    CaseBlindIndex index(&tree, tree.Access());
    EXPECT_EQ(index.LookUp("/in", "none").entry, std::nullopt);  // fills the index
    if (c.change) c.change(tree);
    tree.probes = 0;
    tree.identity_looks = 0;
    const std::string_view asked[] = {c.name};
    EXPECT_EQ(index.KnownMissing(c.dir, asked, c.held_hash), c.known_missing) << c.what;
    // KnownMissing must not ask for the name itself, since saving that question is its use.
    EXPECT_EQ(tree.probes, 0) << c.what;
    EXPECT_EQ(tree.identity_looks, c.looks) << c.what;
    // Whatever it said, the lookup still gives the directory's answer.
    const bool there =
        tree.dirs[c.dir].contains(c.name) ||
        FirstCaseBlindMatch(
            std::vector<std::string>(tree.dirs[c.dir].begin(), tree.dirs[c.dir].end()), c.name)
            .has_value();
    EXPECT_EQ(index.LookUp(c.dir, c.name).entry.has_value(), there) << c.what;
  }
  // Several names at once: one look at the path for all, and "missing"
  // only when none of them is there.
  Tree tree;
  for (int i = 0; i < 20; ++i) tree.Add("/in", "f" + std::to_string(i));
  CaseBlindIndex index(&tree, tree.Access());
  EXPECT_EQ(index.LookUp("/in", "none").entry, std::nullopt);
  tree.identity_looks = 0;
  const std::string_view absent[] = {"kalvrex.int", "kalvrex.int.new"};
  EXPECT_TRUE(index.KnownMissing("/in", absent));
  EXPECT_EQ(tree.identity_looks, 1);
  // "F7" matches f7 in another case, and one such name is enough to make the answer for the whole
  // group false.
  const std::string_view one_there[] = {"kalvrex.int", "F7"};
  EXPECT_FALSE(index.KnownMissing("/in", one_there));
}

TEST(NameIndexTest, AWalkRoundManyDirectoriesListsEachOnce) {
  Tree tree;
  constexpr int kDirs = 2000;
  for (int d = 0; d < kDirs; ++d) {
    for (int i = 0; i < 3; ++i)
      tree.Add("/a" + std::to_string(d), "S" + std::to_string(i) + ".TXT");
  }
  // The default settings must index even directories of three entries and hold all 2000 at once; a
  // smaller capacity would push some out and list them again in the next round.
  CaseBlindIndex index(&tree, tree.Access());
  for (int round = 0; round < 3; ++round) {
    for (int d = 0; d < kDirs; ++d) {
      const std::string dir = "/a" + std::to_string(d);
      EXPECT_EQ(index.LookUp(dir, "file_id.diz").entry, std::nullopt);
      // This addition and the removal below reach the index only as reports. If one were lost, the
      // next lookup would give a wrong answer or need a second listing.
      tree.Add(dir, "FILE_ID.Diz");
      EXPECT_EQ(index.LookUp(dir, "file_id.diz").entry, "FILE_ID.Diz");
      tree.Remove(dir, "FILE_ID.Diz");
    }
  }
  for (int d = 0; d < kDirs; ++d) ASSERT_EQ(tree.listings["/a" + std::to_string(d)], 1) << d;
}

TEST(NameIndexTest, AnswersStayExactThroughOthersChanges) {
  // Each step a change made by someone else, then a lookup that must see it.
  struct Step {
    bool add;
    std::string entry;
    std::string asked;
    std::optional<std::string> expected;
  };
  // The steps build on each other, so their order matters. After the third, all three spellings
  // exist and the capitals win; taking them away leaves "Readme.Txt" ahead of "readme.txt", and
  // the next removal leaves the latter alone.
  const std::vector<Step> steps = {
      {true, "Readme.Txt", "README.TXT", "Readme.Txt"},
      {true, "readme.txt", "README.TXT", "Readme.Txt"},  // the first in byte order
      {true, "README.TXT", "readme.TXT", "README.TXT"},
      {false, "README.TXT", "readme.TXT", "Readme.Txt"},
      {false, "Readme.Txt", "README.TXT", "readme.txt"},
      {false, "readme.txt", "README.TXT", std::nullopt},
      {true, "NEWS.RAR", "news.rar", "NEWS.RAR"},
      {false, "NEWS.RAR", "news.rar", std::nullopt},
  };
  Tree tree;
  for (int i = 0; i < 20; ++i) tree.Add("/in", "f" + std::to_string(i));
  CaseBlindIndex index(&tree, tree.Access());
  EXPECT_EQ(index.LookUp("/in", "none").entry, std::nullopt);  // fills the index
  for (const auto& step : steps) {
    if (step.add) {
      tree.Add("/in", step.entry);
    } else {
      tree.Remove("/in", step.entry);
    }
    EXPECT_EQ(index.LookUp("/in", step.asked).entry, step.expected) << step.entry;
  }
  // The listing that filled the index is the only one: all eight changes were followed through
  // reports.
  EXPECT_EQ(tree.listings["/in"], 1);
}

TEST(NameIndexTest, AListingThatAChangeCrossedIsNotTrusted) {
  // A name made while the directory is listed, where the listing has read
  // already: the report says it came, but not whether the listing saw it.
  for (const bool add : {true, false}) {
    Tree tree;
    for (int i = 0; i < 20; ++i) tree.Add("/in", "f" + std::to_string(i));
    if (!add) tree.Add("/in", "News.Txt");
    CaseBlindIndex index(&tree, tree.Access());
    // Set before the first lookup, so the change falls into the very listing that would fill the
    // index. The names returned are then out of date: they lack the added file, or still hold the
    // removed one.
    tree.during_listing = [&] {
      if (add) {
        tree.Add("/in", "News.Txt");
      } else {
        tree.Remove("/in", "News.Txt");
      }
    };
    EXPECT_EQ(index.LookUp("/in", "absent").entry, std::nullopt);
    const std::optional<std::string> now =
        add ? std::optional<std::string>("News.Txt") : std::nullopt;
    EXPECT_EQ(index.LookUp("/in", "news.txt").entry, now) << add;
    // Asked a second time in another spelling, so that what the lookup before it left in the index
    // is checked as well.
    EXPECT_EQ(index.LookUp("/in", "NEWS.TXT").entry, now) << add;
  }
}

TEST(FoldedHashSetTest, HoldsAsManyOfAHashAsWereAddedAndNotTaken) {
  FoldedHashSet set;
  const std::uint32_t a = FoldedNameHash("news.txt");
  EXPECT_EQ(a, FoldedNameHash("NEWS.TXT"));
  EXPECT_NE(a, FoldedNameHash("news.tx"));
  // Erasing a hash that is not held must not leave a debt: the two insertions that follow still
  // count as two, so it takes two erasures to empty the set.
  set.Erase(a);  // none held: nothing happens
  set.Insert(a);
  set.Insert(a);
  set.Erase(a);
  EXPECT_TRUE(set.Contains(a));
  set.Erase(a);
  EXPECT_FALSE(set.Contains(a));
  // Many names in and out: the erased ones leave no trace, the rest stay.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 100; ++i) set.Insert(FoldedNameHash("f" + std::to_string(round * 100 + i)));
    // Each round starts at an even number, so an even i is an even-numbered name: those go, the
    // odd ones stay.
    for (int i = 0; i < 100; i += 2)
      set.Erase(FoldedNameHash("f" + std::to_string(round * 100 + i)));
  }
  // 50 rounds of 100 insertions and 50 erasures leave 50 * 50 = 2500.
  EXPECT_EQ(set.size(), 2500U);
  for (int i = 0; i < 5000; ++i) {
    // Asked with a capital F, so folding is checked too. The set knows hashes, not names, so this
    // also needs each erased name to share no hash with a kept one.
    ASSERT_EQ(set.Contains(FoldedNameHash("F" + std::to_string(i))), i % 2 == 1) << i;
  }
}

}  // namespace
}  // namespace kalvrex::common
