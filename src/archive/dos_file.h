#pragma once
// Opening and erasing a file by its DOS name, relative to the current
// directory, with the DOS error of the failure.
#include <string_view>

#include "platform/file_system.h"

namespace kalvrex {

int OpenDosFile(std::string_view dos_name, platform::OpenMode mode, platform::FileHandle* handle);
int EraseDosFile(std::string_view dos_name);

}  // namespace kalvrex
