/*
 * Judges whether the current user may use a host path and, when not, adds a problem naming the
 * command that would help. CheckRewrittenFile turns a DOS name in the current directory into a
 * full host path and hands it to RightsHold, so the caller must have entered the directory first.
 */
#include "driver/setup_check_rights.h"

#include "dos/dos_path.h"
#include "platform/dos_error.h"
#include "platform/host.h"
#include "text/bounded_text.h"

namespace kalvrex::check {

namespace {

// The fix for a refusal: the owner can give the rights back; anyone else's
// file has to become this user's.
std::string RightsFix(const std::string& host_path, bool owned, bool is_dir, platform::Use use) {
  const std::string user = FromHost(platform::HostEnv().UserName());
  const std::string path = FromHost(host_path);
  if (!owned) return Cat("chown ", user, ": ", path, " (or run as its owner)");
  const std::string rights = use == platform::Use::kChange ? "rw" : "r";
  // A directory also needs x to be entered: kChange on one gives "chmod u+rwx", kRead on a file
  // gives "chmod u+r".
  return Cat("chmod u+", rights, is_dir ? "x " : " ", path);
}

}  // namespace

bool RightsHold(std::string_view label, const std::string& host_path, platform::Use use,
                Problems& problems) {
  platform::FileStatus status;
  if (platform::HostFiles().Stat(host_path, &status) != 0) return true;
  const std::string shown = FromHost(host_path);
  const std::string user = FromHost(platform::HostEnv().UserName());
  bool owned = true;
  if (platform::HostFiles().MayUse(host_path, use, &owned) != 0) {
    Problem(problems,
            Cat(label, ": ", shown, " is not ",
                use == platform::Use::kChange ? "writable" : "readable", " for ", user),
            RightsFix(host_path, owned, status.is_dir, use));
    return false;
  }
  // Reached only when MayUse has agreed, so a path adds at most one problem.
  if (use == platform::Use::kChange && status.read_only) {
    Problem(problems, Cat(label, ": ", shown, " is read-only"),
            status.is_dir ? std::string("give the directory its owner-write bit (chmod u+w)")
                          : Cat("give the file its owner-write bit (chmod u+w ", shown, ")"));
    return false;
  }
  return true;
}

void CheckRewrittenFile(std::string_view label, std::string_view name, Problems& problems) {
  std::string found;
  // The callback keeps the path it was given, so the match's spelling on the host is known
  // afterwards.
  const int error = dos::OnExistingFile(name, [&found](const std::string& path) {
    found = path;
    return platform::HostFiles().Exists(path) ? platform::kDosOk : platform::kDosFileNotFound;
  });
  if (error != platform::kDosOk) return;  // none yet: the run makes it
  if (found.empty() || found.front() != '/') {
    const std::string dir = platform::HostFiles().CurrentDir();
    // A relative match is made absolute so that the fix can be run from elsewhere; the root is
    // treated apart to give /files.bbs, not //files.bbs.
    found = dir == "/" ? Cat("/", found) : Cat(dir, "/", found);
  }
  RightsHold(label, found, platform::Use::kChange, problems);
}

}  // namespace kalvrex::check
