#include "dos/dos_file.h"

#include <string>

#include "common/codepage.h"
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

int RespellDosFile(std::string_view dos_name, std::string_view name) {
  std::string path;
  if (const int error = ToHostPath(dos_name, PathUse::kExisting, &path)) return error;
  const std::size_t slash = path.find_last_of('/');
  const std::string wanted = path.substr(0, slash + 1) + common::Cp866ToUtf8(name);
  if (wanted == path) return 0;
  FileStatus status;
  if (HostFiles().Stat(wanted, &status) == 0) return 0;
  return HostFiles().Rename(path, wanted);
}

}  // namespace kalvrex::platform
