// HA member headers of an archive that came from the network.
#include <cstddef>
#include <cstdint>

#include "kit/base/kit_failure.h"
#include "kit/ha/ha_archive.h"
#include "memory_file.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::FileHandle file = fuzzing::MemoryFile(data, size);
  for (const bool stop_at_damage : {false, true}) {
    try {
      for (const kit::HaMember& member : kit::ReadHaMembers(file, stop_at_damage)) {
        (void)kit::IsHaFile(member);
      }
    } catch (const kit::KitFailure&) {
      // refused as not HA or damaged
    }
  }
  return 0;
}
