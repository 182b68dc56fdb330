// ARJ headers of an archive that came from the network, and the copy of its members.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/arj/arj_headers.h"
#include "kit/base/kit_failure.h"
#include "memory_file.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::FileHandle file = fuzzing::MemoryFile(data, size);
  for (const bool stop_at_damage : {false, true}) {
    try {
      const kit::ArjArchive archive = kit::ReadArjArchive(file, stop_at_damage);
      // Copying the members out trusts the offsets and sizes just read.
      std::vector<const kit::ArjMember*> members;
      for (const kit::ArjMember& member : archive.members) {
        if (kit::IsArjFile(member)) members.push_back(&member);
      }
      const kit::FileHandle out = fuzzing::MemoryFile(nullptr, 0);
      kit::WriteArjSubset(file, archive, members, out);
    } catch (const kit::KitFailure&) {
      // refused as not ARJ or damaged
    }
  }
  return 0;
}
