#pragma once
// Updating an archive through a host tool that rewrites it (arj, zip): the
// tool works on a copy in a private directory beside the archive, and the
// result replaces the archive only when the tool succeeded, synced to disk.
#include <string>

#include "kit/io/archive_target.h"
#include "kit/io/private_dir.h"
#include "kit/io/replacement_file.h"

namespace kalvrex::kit {

class ToolUpdate {
 public:
  explicit ToolUpdate(const ArchiveTarget& target);

  // The path the tool is to update (it does not exist until written here).
  const std::string& working_copy() const { return working_copy_; }

  // Writes the archive the tool starts from: write(out) fills it.
  template <typename Writer>
  void StartFrom(Writer&& write) {
    ReplacementFile copy(working_copy_, 0600);
    write(copy.file());
    copy.Commit(false);
  }

  void Commit() { PutInPlace(working_copy_, target_.path, target_.mode); }

 private:
  ArchiveTarget target_;
  PrivateDir work_;
  std::string working_copy_;
};

}  // namespace kalvrex::kit
