#pragma once
// unar's own RAR decoder, for the members libarchive cannot unpack (some
// RAR 2.9 streams, the methods of RAR 1.5 to 2.0): it works in a private
// directory, never the echo directory, and the kit checks what it wrote.
#include <cstdint>
#include <string>

#include "kit/io/member_output.h"

namespace kalvrex::kit {

bool UnarInstalled();

// The member stored under `stored_name` (as the archive's header has it),
// with the size and CRC-32 of that header, copied into out once checked.
void TakeOutWithUnar(const std::string& archive, const std::string& stored_name, std::uint64_t size,
                     std::uint32_t crc, MemberOutput& out);

}  // namespace kalvrex::kit
