#include "dos/dos_file.h"

#include <string>

#include "dos/dos_path.h"
#include "platform/host.h"

namespace kalvrex::platform {

int OpenDosFile(std::string_view dos_name, OpenMode mode, FileHandle* handle) {
  *handle = kNoFile;
  const PathUse use = mode == OpenMode::kCreate ? PathUse::kCreate : PathUse::kExisting;
  std::string path;
  if (const int error = ToHostPath(dos_name, use, &path)) return error;
  const int error = HostFiles().Open(path, mode, handle);
  if (error != 0) *handle = kNoFile;
  return error;
}

int EraseDosFile(std::string_view dos_name) {
  std::string path;
  if (const int error = ToHostPath(dos_name, PathUse::kExisting, &path)) return error;
  return HostFiles().Remove(path);
}

}  // namespace kalvrex::platform
