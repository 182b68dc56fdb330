/*
 * Makes a file under a scratch name in the directory of its final name, so that the last step is a
 * rename within one directory. The constructor creates and lists the scratch file, the caller
 * writes through file(), and Commit moves it into place. Until the rename succeeds, committed_
 * stays false and the destructor unlinks the scratch file. PutInPlace does the durable half for a
 * file that already exists.
 */
#include "kit/io/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/ending_signals.h"
#include "common/kit_scratch_name.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

ReplacementFile::ReplacementFile(std::string final_path, mode_t mode)
    : final_path_(std::move(final_path)) {
  std::string dir = DirectoryOf(final_path_);
  std::string pattern = (dir == "." ? std::string() : dir + "/") +
                        common::KitScratchTemplate(BaseNameOf(final_path_));
  int fd = -1;
  {
    const common::EndingSignalsDeferred deferred;  // made and listed as one step
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) FailSystem("cannot create a file beside " + final_path_, errno);
    listed_ = common::ListedScratch(common::InstalledScratch(), pattern);
  }
  temp_path_ = pattern;
  // The handle carries the final name, not the scratch one.
  file_ = FileHandle(fd, final_path_);
  // mkostemp creates the file with mode 0600, so the wanted mode is set here, on the descriptor
  // and untouched by the umask.
  if (::fchmod(fd, mode) != 0) {
    // A constructor that fails runs no destructor: the file goes here.
    const int err = errno;
    ::unlink(temp_path_.c_str());
    FailSystem(final_path_, err);
  }
}

ReplacementFile::~ReplacementFile() {
  if (!committed_) ::unlink(temp_path_.c_str());
}

void ReplacementFile::Commit(bool durable) {
  if (durable) SyncFile(file_);
  file_.Close();
  // A failed sync, close or rename throws with committed_ still false, so the destructor removes
  // the scratch file and an older file of that name stays as it was.
  if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) FailSystem(final_path_, errno);
  committed_ = true;
  listed_.Drop();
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
