#pragma once
// The archive a command names, found in the current directory as DOS finds
// it. An archive is never reached through a link: replacing it would turn
// the sysop's link into a plain file.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "kit/io/dir_lookup.h"

namespace kalvrex::kit {

struct ArchiveTarget {
  std::string path;  // the entry to read and replace, or to create
  bool exists = false;
  mode_t mode = 0;   // the old archive's; for a new one PrepareAdd gives its first file's
  dev_t device = 0;  // the existing archive's identity, to know it among the files to add
  ino_t inode = 0;
};

// For adding: an existing archive (any letter case), or the name as written.
ArchiveTarget FindArchiveToUpdate(DirLookup& lookup, std::string_view asked);

// For extracting: the archive must exist and be a plain file.
std::string FindArchiveToRead(DirLookup& lookup, std::string_view asked);

}  // namespace kalvrex::kit
