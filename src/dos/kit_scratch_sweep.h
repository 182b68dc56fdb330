#pragma once
// The scratch a kit program leaves when it is killed outright (SIGKILL, a
// power cut), where it cannot remove its own: a run that has just locked a
// directory, so that no kit program of a live run works there, removes it.
#include <string>

namespace kalvrex::dos {

// Removes the entries of the host directory whose names the kit's scratch
// template gives (common/kit_scratch_name.h) and that are a regular file or
// a directory, the latter with all it holds; follows no link. Anything
// else, and any failure, is left as it is: this is tidying, not the run's
// work.
void RemoveKitScratch(const std::string& host_dir);

}  // namespace kalvrex::dos
