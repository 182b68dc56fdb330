#include "dos/kit_scratch_sweep.h"

#include <string>
#include <vector>

#include "common/host_path.h"
#include "common/kit_scratch_name.h"
#include "platform/host.h"

namespace kalvrex::dos {

void RemoveKitScratch(const std::string& host_dir) {
  // Removed after the listing: a directory changed while it is read may
  // show an entry twice or not at all.
  std::vector<std::string> scratch;
  platform::HostFiles().ForEachName(host_dir, [&](const std::string& name) {
    if (common::IsKitScratchName(name)) scratch.push_back(name);
  });
  for (const std::string& name : scratch) {
    platform::HostFiles().RemoveScratch(common::JoinHostPath(host_dir, name));
  }
}

}  // namespace kalvrex::dos
