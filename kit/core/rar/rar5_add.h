#pragma once
// The rar "a" command on an archive that is RAR 5: stored members added,
// every other block kept as it was, written beside the archive and renamed
// into place once synced.
#include "kit/cli/add_request.h"
#include "kit/io/host_file.h"

namespace kalvrex::kit {

// `file` is the open archive of request.target; keep_existing as for RAR 4.
void AddToRar5Archive(const FileHandle& file, const AddRequest& request, bool keep_existing);

}  // namespace kalvrex::kit
