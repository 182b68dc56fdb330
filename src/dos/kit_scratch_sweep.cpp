#include "dos/kit_scratch_sweep.h"

#include <vector>

#include "common/host_path.h"
#include "common/kit_scratch_name.h"
#include "platform/host.h"

namespace kalvrex::dos {

void RemoveKitScratch(const std::string& host_dir) {
  std::vector<platform::DirEntry> entries;
  if (platform::HostFiles().ListDir(host_dir, &entries) != 0) return;
  for (const platform::DirEntry& entry : entries) {
    if (!common::IsKitScratchName(entry.name)) continue;
    platform::HostFiles().RemoveScratch(common::JoinHostPath(host_dir, entry.name));
  }
}

}  // namespace kalvrex::dos
