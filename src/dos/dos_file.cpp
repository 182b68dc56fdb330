#include "dos/dos_file.h"

#include <string>

#include "common/codepage.h"
#include "dos/dos_path.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

int OpenDosFile(std::string_view dos_name, platform::OpenMode mode, platform::FileHandle* handle) {
  *handle = platform::kNoFile;
  // The name as written is the lookup's first answer at every step, so when
  // it opens, the lookup would have led there too. A new file is another
  // matter: a case-blind twin must be reused, so it is looked for first.
  bool missing = false;
  std::string as_written;
  if (mode != platform::OpenMode::kCreate && AsWrittenHostPath(dos_name, &as_written) == 0) {
    const int error = platform::HostFiles().Open(as_written, mode, handle);
    if (error == 0) return 0;
    *handle = platform::kNoFile;
    missing = error == platform::kDosFileNotFound;
  }
  const PathUse use = mode == platform::OpenMode::kCreate ? PathUse::kCreate : PathUse::kExisting;
  std::string path;
  const int found =
      missing ? ToHostPathAfterMiss(dos_name, use, &path) : ToHostPath(dos_name, use, &path);
  if (found != 0) return found;
  const int error = platform::HostFiles().Open(path, mode, handle);
  if (error != 0) *handle = platform::kNoFile;
  return error;
}

int EraseDosFile(std::string_view dos_name) {
  bool missing = false;
  std::string as_written;
  if (AsWrittenHostPath(dos_name, &as_written) == 0) {
    const int error = platform::HostFiles().Remove(as_written);
    if (error == 0) return 0;
    missing = error == platform::kDosFileNotFound;
  }
  std::string path;
  const int found = missing ? ToHostPathAfterMiss(dos_name, PathUse::kExisting, &path)
                            : ToHostPath(dos_name, PathUse::kExisting, &path);
  if (found != 0) return found;
  return platform::HostFiles().Remove(path);
}

// The name as written is the lookup's first answer, so one stat both finds
// it and tells what it is; only a miss goes on to the case-blind lookup.
bool IsDosFile(std::string_view dos_name, std::string* host_path) {
  platform::FileStatus status;
  bool found = AsWrittenHostPath(dos_name, host_path) == 0 &&
               platform::HostFiles().Stat(*host_path, &status) == 0;
  if (!found) {
    found = ToHostPathAfterMiss(dos_name, PathUse::kExisting, host_path) == 0 &&
            platform::HostFiles().Stat(*host_path, &status) == 0;
  }
  return found && !status.is_dir && !status.is_special;
}

int RespellDosFile(std::string_view dos_name, std::string_view name) {
  std::string path;
  if (const int error = ToHostPath(dos_name, PathUse::kExisting, &path)) return error;
  const std::size_t slash = path.find_last_of('/');
  const std::string wanted = path.substr(0, slash + 1) + common::Cp866ToUtf8(name);
  if (wanted == path) return 0;
  platform::FileStatus status;
  if (platform::HostFiles().Stat(wanted, &status) == 0) return 0;
  return platform::HostFiles().Rename(path, wanted);
}

}  // namespace kalvrex::dos
