// LZH member headers (levels 0 to 3) of an archive that came from the network.
#include <cstddef>
#include <cstdint>

#include "kit/base/kit_failure.h"
#include "kit/lzh/lzh_headers.h"
#include "memory_file.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::FileHandle file = fuzzing::MemoryFile(data, size);
  for (const bool stop_at_damage : {false, true}) {
    try {
      (void)kit::ReadLzhMembers(file, stop_at_damage);
    } catch (const kit::KitFailure&) {
      // refused as not LZH or damaged
    }
  }
  return 0;
}
