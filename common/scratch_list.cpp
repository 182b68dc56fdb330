/*
 * Hands out and frees the slots, and ties one slot to the life of a ListedScratch. The used flag
 * alone decides whether a path counts: Add sets it last, Drop clears it and leaves the bytes, and
 * RemoveAllFromDisk skips slots without it. A moved-from handle holds no slot.
 */
#include "common/scratch_list.h"

#include <cstring>
#include <utility>

#include "common/scratch_removal.h"

namespace kalvrex::common {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads the slots");

int ScratchList::Add(std::string_view path) {
  // The terminator takes a byte too, so the longest path kept is PATH_MAX - 1 bytes.
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots_[i];
    if (slot.used.load(std::memory_order_acquire)) continue;
    std::memcpy(slot.path, path.data(), path.size());
    slot.path[path.size()] = '\0';
    // The path is whole before a handler may read it.
    slot.used.store(true, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void ScratchList::Drop(int slot) {
  // The -1 of a failed Add lands here and is ignored.
  if (slot >= 0 && static_cast<std::size_t>(slot) < kSlots) {
    slots_[slot].used.store(false, std::memory_order_release);
  }
}

// In any order: a file inside a listed directory goes with it either way.
void ScratchList::RemoveAllFromDisk() const {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots_[i].used.load(std::memory_order_acquire)) RemoveScratchPath(slots_[i].path);
  }
}

ListedScratch::ListedScratch(ScratchList* list, std::string_view path) : list_(list) {
  if (list_ != nullptr) slot_ = list_->Add(path);
}

ListedScratch::ListedScratch(ListedScratch&& other) noexcept
    : list_(std::exchange(other.list_, nullptr)), slot_(std::exchange(other.slot_, -1)) {}

ListedScratch& ListedScratch::operator=(ListedScratch&& other) noexcept {
  if (this != &other) {
    // Frees the slot held so far, which would otherwise stay listed with no handle to it.
    Drop();
    list_ = std::exchange(other.list_, nullptr);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void ListedScratch::Drop() {
  if (list_ != nullptr) list_->Drop(slot_);
  // Forgotten at once, so a second Drop cannot free a slot since reused.
  list_ = nullptr;
  slot_ = -1;
}

}  // namespace kalvrex::common
