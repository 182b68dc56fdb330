#pragma once
// Taking a member out through a host tool that can only write files (arj):
// the tool works in a private directory on an archive of that member alone,
// and the kit then checks what it wrote and moves it under the asked name.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/io/member_output.h"
#include "kit/io/private_dir.h"

namespace kalvrex::kit {

struct ExpectedMember {
  std::string archive;  // for messages
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;  // CRC-32 of the original bytes
};

// The one file the tool left in `work` besides `own` (the archive handed to
// it), copied into out after its size and CRC are checked. A link or any
// other surprise is refused.
void TakeToolOutput(const PrivateDir& work, const std::string& own, const ExpectedMember& expected,
                    MemberOutput& out);

}  // namespace kalvrex::kit
