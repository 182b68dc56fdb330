#include "kit/rar/rar_member_choice.h"

#include <iostream>
#include <string>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

MemberChoice ChooseMembers(std::string_view archive, std::size_t block_count,
                           const std::function<bool(std::size_t, std::string_view)>& holds,
                           const std::vector<SourceFile>& sources, bool keep_existing, bool solid) {
  MemberChoice choice;
  for (const SourceFile& source : sources) {
    bool held = false;
    for (std::size_t i = 0; i < block_count; ++i) {
      if (!holds(i, source.name)) continue;
      held = true;
      if (!keep_existing) choice.replaced.push_back(i);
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
