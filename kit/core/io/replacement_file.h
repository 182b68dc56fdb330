#pragma once
// A file written beside its final name and renamed over it only when it is
// complete, so a crash or a full disk never leaves a half-written archive or
// member under the real name; an unfinished one is removed, by a signal
// that ends the program too (it is on the program's scratch list until it
// is renamed or removed).
#include <sys/types.h>

#include <string>

#include "common/scratch_list.h"
#include "kit/io/host_file.h"

namespace kalvrex::kit {

class ReplacementFile {
 public:
  // Creates ".<name>.kit-XXXXXX" in the directory of final_path.
  ReplacementFile(std::string final_path, mode_t mode);
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  const FileHandle& file() const { return file_; }
  const std::string& final_path() const { return final_path_; }

  // With `durable`, the data and then the directory entry reach the disk
  // before this returns, so a file deleted afterwards is safe in its archive.
  void Commit(bool durable);

 private:
  std::string final_path_;
  std::string temp_path_;
  FileHandle file_;
  common::ListedScratch listed_;
  bool committed_ = false;
};

// Puts a finished file that a host tool wrote (in a directory beside the
// final name) in place the same durable way: mode, sync, rename, sync.
void PutInPlace(const std::string& made, const std::string& final_path, mode_t mode);

}  // namespace kalvrex::kit
