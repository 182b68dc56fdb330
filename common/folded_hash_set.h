#pragma once
// A multiset of names by the hash of their case-folded bytes, four bytes a
// name: all an index of a directory must hold to say that no spelling of a
// name is there. Two names may share a hash, so a hit only says "maybe".
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalvrex::common {

// The hash of the name with its Latin letters in capitals; never 0 or 1.
std::uint32_t FoldedNameHash(std::string_view name);

class FoldedHashSet {
 public:
  void Clear();
  // Adds one more name of this hash.
  void Insert(std::uint32_t hash);
  // Takes away one name of this hash, if any is held.
  void Erase(std::uint32_t hash);
  bool Contains(std::uint32_t hash) const;
  std::size_t size() const { return live_; }

 private:
  // Where the hash is held, or the slot that ends its probe (empty).
  std::size_t Find(std::uint32_t hash) const;
  void Rebuild(std::size_t capacity);

  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kErased = 1;

  std::vector<std::uint32_t> slots_;  // open addressing, a power of two long
  std::size_t live_ = 0;
  std::size_t used_ = 0;  // live and erased slots
};

}  // namespace kalvrex::common
