/*
 * Settles the target name and refuses what may not be replaced before any scratch file is made.
 */
#include "core/member_output.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/dir_lookup.h"
#include "core/kit_failure.h"

namespace kalvrex::kit {

MemberOutput::MemberOutput(std::string_view asked_name, bool overwrite) {
  CheckPlainName(asked_name);
  std::string target = NameToCreate(asked_name);
  struct stat st {};
  // lstat looks at a link itself, so even a dangling one is refused; only ENOENT counts as a free
  // name.
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) Fail(target + ": a link is in the way; refused");
    if (!S_ISREG(st.st_mode)) Fail(target + ": exists and is not a plain file; refused");
    if (!overwrite) Fail(target + ": exists; not overwritten");
  } else if (errno != ENOENT) {
    FailSystem(target, errno);
  }
  output_.emplace(target, NewFileMode());
}

}  // namespace kalvrex::kit
