#include "kit/io/private_dir.h"

#include <cerrno>
#include <cstdlib>

#include "common/ending_signals.h"
#include "common/kit_scratch_name.h"
#include "common/scratch_removal.h"
#include "kit/base/kit_failure.h"

namespace kalvrex::kit {

PrivateDir::PrivateDir(const std::string& parent, std::string_view stem) {
  std::string pattern = parent + "/" + common::KitScratchTemplate(stem);
  const common::EndingSignalsDeferred deferred;  // made and listed as one step
  if (::mkdtemp(pattern.data()) == nullptr) {
    FailSystem("cannot make a work directory in " + parent, errno);
  }
  path_ = pattern;
  listed_ = common::ListedScratch(common::InstalledScratch(), path_);
}

// What a back end wrote there is removed without following a link it made.
PrivateDir::~PrivateDir() { common::RemoveScratchPath(path_.c_str()); }

std::string TempParent() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace kalvrex::kit
