#include "common/folded_hash_set.h"

#include "common/case_blind.h"

namespace kalvrex::common {

std::uint32_t FoldedNameHash(std::string_view name) {
  std::uint32_t hash = 2166136261U;  // FNV-1a over the folded bytes
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(LatinUpper(c));
    hash *= 16777619U;
  }
  // A final mix spreads the low bits, which pick the slot.
  hash ^= hash >> 15;
  hash *= 0x2C1B3C6DU;
  hash ^= hash >> 12;
  return hash < 2 ? hash + 2 : hash;
}

void FoldedHashSet::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  live_ = 0;
  used_ = 0;
}

std::size_t FoldedHashSet::Find(std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    if (slots_[at] == hash || slots_[at] == kEmpty) return at;
  }
}

bool FoldedHashSet::Contains(std::uint32_t hash) const {
  return !slots_.empty() && slots_[Find(hash)] == hash;
}

void FoldedHashSet::Insert(std::uint32_t hash) {
  // At most four slots in five taken, erased ones included: a probe of a
  // few dozen bytes still ends soon, and an index of thousands of echo
  // areas costs little more than four bytes a name.
  if ((used_ + 1) * 5 > slots_.size() * 4) Rebuild(live_ + 1);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at] != kEmpty && slots_[at] != kErased) at = (at + 1) & mask;
  if (slots_[at] == kEmpty) ++used_;
  slots_[at] = hash;
  ++live_;
}

void FoldedHashSet::Erase(std::uint32_t hash) {
  if (slots_.empty()) return;
  const std::size_t at = Find(hash);
  if (slots_[at] != hash) return;
  slots_[at] = kErased;
  --live_;
}

void FoldedHashSet::Rebuild(std::size_t live) {
  std::size_t capacity = 16;
  while (capacity * 4 < live * 5) capacity *= 2;
  std::vector<std::uint32_t> old;
  old.swap(slots_);
  slots_.assign(capacity, kEmpty);
  used_ = 0;
  live_ = 0;
  for (const std::uint32_t hash : old) {
    if (hash != kEmpty && hash != kErased) Insert(hash);
  }
}

}  // namespace kalvrex::common
