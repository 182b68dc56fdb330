#include "common/name_index.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalvrex::common {
namespace {

// Directories as sets of names, each change reported to the watches, and
// the listings counted.
class Tree : public DirWatcher {
 public:
  std::map<std::string, std::set<std::string>> dirs;
  std::map<std::string, int> listings;

  void Add(const std::string& dir, const std::string& name) {
    dirs[dir].insert(name);
    Report(dir, DirChange::Kind::kAdded, name);
  }

  int Watch(const std::string& dir) override {
    if (!dirs.contains(dir)) return -1;
    watches[dir] = next;
    return next++;
  }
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
              const auto slash = path.rfind('/');
              const auto dir = dirs.find(path.substr(0, slash));
              return dir != dirs.end() && dir->second.contains(path.substr(slash + 1));
            },
            [this](const std::string& dir) -> std::optional<DirIdentity> {
              if (!dirs.contains(dir)) return std::nullopt;
              return DirIdentity{1, std::hash<std::string>()(dir)};
            },
            [this](const std::string& dir) -> std::optional<std::vector<std::string>> {
              if (!dirs.contains(dir)) return std::nullopt;
              ++listings[dir];
              return std::vector<std::string>(dirs[dir].begin(), dirs[dir].end());
            }};
  }

 private:
  void Report(const std::string& dir, DirChange::Kind kind, const std::string& name) {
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
  EXPECT_EQ(tree.listings["/small"], 6);
}

TEST(NameIndexTest, TheLeastRecentlyAskedDirectoryMakesRoom) {
  Tree tree;
  for (const char* dir : {"/a", "/b", "/c"}) {
    for (int i = 0; i < 5; ++i) tree.Add(dir, "f" + std::to_string(i));
  }
  CaseBlindIndex index(&tree, tree.Access(), 2, 1);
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

}  // namespace
}  // namespace kalvrex::common
