#pragma once
// The scratch a program has made and not yet put in place or removed, kept
// where a signal handler can read it: fixed slots, filled before they count,
// no allocation and no lock, so a program ended by a signal can remove it
// all before it dies.
#include <atomic>
#include <climits>
#include <cstddef>
#include <string_view>

namespace kalvrex::common {

class ScratchList {
 public:
  // More than a kit program ever holds at once (a work directory, the copy
  // in it, the member being written).
  static constexpr std::size_t kSlots = 16;

  ScratchList() = default;
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;

  // The slot that now holds path, or -1 when no slot is free or the path is
  // too long: that scratch is then left for the next run to clear.
  int Add(std::string_view path);
  void Drop(int slot);
  // Removes every listed path from the disk (RemoveScratchPath) and keeps
  // the list; safe inside a signal handler.
  void RemoveAllFromDisk() const;

 private:
  struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
  };
  Slot slots_[kSlots];
};

// A path on a list while this lives (nothing when the list is null); it
// comes off when the scratch has been put in place or removed.
class ListedScratch {
 public:
  ListedScratch() = default;
  ListedScratch(ScratchList* list, std::string_view path);
  ListedScratch(ListedScratch&& other) noexcept;
  ListedScratch& operator=(ListedScratch&& other) noexcept;
  ListedScratch(const ListedScratch&) = delete;
  ListedScratch& operator=(const ListedScratch&) = delete;
  ~ListedScratch() { Drop(); }

  void Drop();

 private:
  ScratchList* list_ = nullptr;
  int slot_ = -1;
};

}  // namespace kalvrex::common
