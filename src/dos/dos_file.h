#pragma once
// Opening and erasing a file by its DOS name, relative to the current
// directory, with the DOS error of the failure: 2 for a missing file, 3 for a
// missing directory on the way.
#include <string_view>

#include "platform/file_system.h"

namespace kalvrex::platform {

// kCreate makes a new name as written, or reuses the entry that matches it
// without regard to case; the other modes need the file to exist.
int OpenDosFile(std::string_view dos_name, OpenMode mode, FileHandle* handle);
int EraseDosFile(std::string_view dos_name);

}  // namespace kalvrex::platform
