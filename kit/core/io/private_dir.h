#pragma once
// A directory of the kit's own for a back-end tool's work, removed with all
// it holds when the work is done, whatever happened: by a signal that ends
// the program too (it is on the program's scratch list while it exists).
#include <string>
#include <string_view>

#include "common/scratch_list.h"

namespace kalvrex::kit {

class PrivateDir {
 public:
  // Made inside parent, named ".<stem>.kit-XXXXXX".
  PrivateDir(const std::string& parent, std::string_view stem);
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  ~PrivateDir();

  const std::string& path() const { return path_; }
  std::string Inside(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
  common::ListedScratch listed_;
};

// TMPDIR, or /tmp: where work that must not touch the current directory goes.
std::string TempParent();

}  // namespace kalvrex::kit
