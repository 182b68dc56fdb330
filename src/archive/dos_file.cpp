#include "archive/dos_file.h"

#include <string>

#include "platform/dos_path.h"
#include "platform/host.h"

namespace kalvrex {

namespace {

// A missing file is error 2 and a missing directory on the way 3, as DOS
// reports them.
int HostPathOf(std::string_view dos_name, std::string* host_path) {
  return platform::ToHostPath(dos_name, platform::PathUse::kExisting, host_path);
}

}  // namespace

int OpenDosFile(std::string_view dos_name, platform::OpenMode mode, platform::FileHandle* handle) {
  *handle = platform::kNoFile;
  std::string path;
  if (const int error = HostPathOf(dos_name, &path)) return error;
  const int error = platform::Files().Open(path, mode, handle);
  if (error != 0) *handle = platform::kNoFile;
  return error;
}

int EraseDosFile(std::string_view dos_name) {
  std::string path;
  if (const int error = HostPathOf(dos_name, &path)) return error;
  return platform::Files().Remove(path);
}

}  // namespace kalvrex
