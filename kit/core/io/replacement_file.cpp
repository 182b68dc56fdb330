#include "kit/io/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

ReplacementFile::ReplacementFile(std::string final_path, mode_t mode)
    : final_path_(std::move(final_path)) {
  std::string dir = DirectoryOf(final_path_);
  std::string pattern =
      (dir == "." ? std::string() : dir + "/") + "." + BaseNameOf(final_path_) + ".kit-XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) FailSystem("cannot create a file beside " + final_path_, errno);
  temp_path_ = pattern;
  file_ = FileHandle(fd, final_path_);
  if (::fchmod(fd, mode) != 0) FailSystem(final_path_, errno);
}

ReplacementFile::~ReplacementFile() {
  if (!committed_) ::unlink(temp_path_.c_str());
}

void ReplacementFile::Commit(bool durable) {
  if (durable) SyncFile(file_);
  file_.Close();
  if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) FailSystem(final_path_, errno);
  committed_ = true;
  if (durable) SyncDirectory(DirectoryOf(final_path_));
}

void PutInPlace(const std::string& made, const std::string& final_path, mode_t mode) {
  FileHandle file = OpenForReading(made);
  if (::fchmod(file.fd(), mode) != 0) FailSystem(final_path, errno);
  SyncFile(file);
  file.Close();
  if (::rename(made.c_str(), final_path.c_str()) != 0) FailSystem(final_path, errno);
  SyncDirectory(DirectoryOf(final_path));
}

}  // namespace kalvrex::kit
