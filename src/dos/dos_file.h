#pragma once
// Opening and erasing a file by its DOS name, relative to the current
// directory, with the DOS error of the failure: 2 for a missing file, 3 for a
// missing directory on the way.
#include <cstdint>
#include <string_view>

#include "platform/file_system.h"

namespace kalvrex::dos {

// kCreate makes a new name as written, or reuses the entry that matches it
// without regard to case; the other modes need the file to exist.
int OpenDosFile(std::string_view dos_name, platform::OpenMode mode, platform::FileHandle* handle);
// An existing file (kRead or kReadWrite), and its size as the open saw it.
int OpenSizedDosFile(std::string_view dos_name, platform::OpenMode mode,
                     platform::FileHandle* handle, std::uint64_t* size);
int EraseDosFile(std::string_view dos_name);
// True when DOS_NAME finds (case-blind) a regular file, not a directory, a
// FIFO or a device; its host path then goes to host_path, and what the look
// saw to *status when asked.
bool IsDosFile(std::string_view dos_name, std::string* host_path,
               platform::FileStatus* status = nullptr);
// Gives the file that DOS_NAME finds (case-blind) the exact spelling NAME
// (a name in the same directory that differs only in letter case), unless a
// file of that spelling exists. Case-sensitive readers then find it.
int RespellDosFile(std::string_view dos_name, std::string_view name);

}  // namespace kalvrex::dos
