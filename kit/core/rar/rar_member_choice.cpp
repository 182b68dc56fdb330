/*
 * Compares every source file with every old block and records which files go in and which blocks
 * come out. Blocks are known here by index alone; the two callbacks answer what depends on the
 * format. The pointers in to_add point into sources, which must outlive the result.
 */
#include "kit/rar/rar_member_choice.h"

#include <iostream>
#include <string>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

namespace {

void DropMember(std::size_t index, std::size_t block_count,
                const std::function<bool(std::size_t)>& goes_with, MemberChoice& choice) {
  choice.drop[index] = true;
  // Stops at the first block that does not belong: if 5 and 6 go with member 4 and 7 does not,
  // then 4, 5 and 6 are dropped.
  for (std::size_t i = index + 1; i < block_count && goes_with(i); ++i) choice.drop[i] = true;
}

}  // namespace

MemberChoice ChooseMembers(std::string_view archive, std::size_t block_count,
                           const std::function<bool(std::size_t, std::string_view)>& holds,
                           const std::function<bool(std::size_t)>& goes_with,
                           const std::vector<SourceFile>& sources, bool keep_existing, bool solid) {
  MemberChoice choice;
  choice.drop.assign(block_count, false);
  for (const SourceFile& source : sources) {
    bool held = false;
    // No early exit, so if the archive holds the name twice, both copies are dropped.
    for (std::size_t i = 0; i < block_count; ++i) {
      if (!holds(i, source.name)) continue;
      held = true;
      if (!keep_existing) DropMember(i, block_count, goes_with, choice);
    }
    if (held && keep_existing) {
      std::cout << "Kept      " << source.name << " (already in the archive)\n";
      continue;
    }
    // Each member of a solid archive is unpacked from the ones before it.
    if (held && solid) {
      Fail(std::string(archive) + ": a solid archive; its members cannot be replaced");
    }
    choice.to_add.push_back(&source);
  }
  return choice;
}

}  // namespace kalvrex::kit
