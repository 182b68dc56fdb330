// RAR 5 file headers of an archive that came from the network.
#include <cstddef>
#include <cstdint>

#include "kit/base/kit_failure.h"
#include "kit/rar/rar5_headers.h"
#include "memory_file.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::FileHandle file = fuzzing::MemoryFile(data, size);
  try {
    (void)kit::ReadRar5Files(file);
  } catch (const kit::KitFailure&) {
    // a read that failed: the reader gives up cleanly
  }
  return 0;
}
