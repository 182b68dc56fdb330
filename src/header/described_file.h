#pragma once
// Is a described file ready to be listed, packed and erased? A header often
// arrives before its file, or while a mailer is still receiving it.
#include <string_view>

#include "text/described_name.h"

namespace kalvrex {

// The checks every described file passes before anything is done for it:
// its name is not refused (reported; the run's exit code is then 6), the
// file is there (case-blind, in the current directory) and no other process
// still writes it (both logged; the header waits for a later run).
enum class DescribedFile {
  kReady,
  kRefused,
  kWaiting,
};
// name: the part of the name that the commands use (UsedName).
DescribedFile CheckDescribedFile(const DescribedName& name, std::string_view header_name);

}  // namespace kalvrex
