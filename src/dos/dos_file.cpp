/*
 * Turns DOS names into host paths and runs a file operation on them. Existing files go through
 * OnExistingFile, which tries the name as written and, if that fails, may look it up case-blind
 * and call the operation again. A callback can therefore run twice and must leave its outputs fit
 * for a second try. Creating and respelling resolve the name first.
 */
#include "dos/dos_file.h"

#include <string>

#include "common/codepage.h"
#include "dos/dos_path.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

int OpenDosFile(std::string_view dos_name, platform::OpenMode mode, platform::FileHandle* handle) {
  *handle = platform::kNoFile;
  const auto open = [&](const std::string& path) {
    const int error = platform::HostFiles().Open(path, mode, handle);
    if (error != 0) *handle = platform::kNoFile;
    return error;
  };
  if (mode != platform::OpenMode::kCreate) return OnExistingFile(dos_name, open);
  // A new file: a case-blind twin must be reused, so it is looked for first.
  std::string path;
  if (const int found = ToHostPath(dos_name, PathUse::kCreate, &path)) return found;
  return open(path);
}

int OpenSizedDosFile(std::string_view dos_name, platform::OpenMode mode,
                     platform::FileHandle* handle, std::uint64_t* size) {
  *handle = platform::kNoFile;
  *size = 0;
  return OnExistingFile(dos_name, [&](const std::string& path) {
    const int error = platform::HostFiles().OpenSized(path, mode, handle, size);
    if (error != 0) *handle = platform::kNoFile;
    return error;
  });
}

int EraseDosFile(std::string_view dos_name) {
  return OnExistingFile(dos_name,
                        [](const std::string& path) { return platform::HostFiles().Remove(path); });
}

bool IsDosFile(std::string_view dos_name, std::string* host_path, platform::FileStatus* status) {
  platform::FileStatus seen;
  // Each try overwrites host_path, so a false result can still leave a path there.
  const int error = OnExistingFile(dos_name, [&](const std::string& path) {
    *host_path = path;
    return platform::HostFiles().Stat(path, &seen);
  });
  if (status != nullptr) *status = seen;
  return error == platform::kDosOk && !seen.is_dir && !seen.is_special;
}

int RespellDosFile(std::string_view dos_name, std::string_view name) {
  std::string path;
  if (const int error = ToHostPath(dos_name, PathUse::kExisting, &path)) return error;
  const std::size_t slash = path.find_last_of('/');
  // The directory part keeps its slash: "/d/A.DIZ" with name "a.diz" gives "/d/a.diz". Without a
  // slash, npos + 1 wraps to 0 and name stands alone.
  const std::string wanted = path.substr(0, slash + 1) + common::Cp866ToUtf8(name);
  if (wanted == path) return 0;
  platform::FileStatus status;
  // A rename could replace another file already spelled so; finding one counts as success.
  if (platform::HostFiles().Stat(wanted, &status) == 0) return 0;
  return platform::HostFiles().Rename(path, wanted);
}

}  // namespace kalvrex::dos
