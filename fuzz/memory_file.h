#pragma once
// The kit's header readers take an open file; a fuzz input becomes one in
// memory, so no disk is touched.
#include <cstddef>
#include <cstdint>

#include "kit/io/host_file.h"

namespace kalvrex::fuzzing {

kit::FileHandle MemoryFile(const std::uint8_t* data, std::size_t size);

}  // namespace kalvrex::fuzzing
