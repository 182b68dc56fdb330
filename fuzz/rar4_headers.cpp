// RAR 4 block headers of an archive that came from the network.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/base/kit_failure.h"
#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "memory_file.h"

using namespace kalvrex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kit::FileHandle file = fuzzing::MemoryFile(data, size);
  for (const bool stop_at_damage : {false, true}) {
    try {
      const kit::RarArchive archive = kit::ReadRarBlocks(file, stop_at_damage);
      for (const kit::RarBlock& block : archive.blocks) (void)kit::IsRarFile(block);
    } catch (const kit::KitFailure&) {
      // refused as not RAR 4 or damaged: the expected end for most inputs
    }
  }
  // The name decoder on its own, with and without the Unicode part.
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  const std::uint8_t host = size > 0 ? static_cast<std::uint8_t>(data[0] % 4) : 0;
  (void)kit::DecodeRarName(field, 0, host);
  (void)kit::DecodeRarName(field, kit::rar::kUnicode, host);
  return 0;
}
