#include "dos/run_locks.h"

#include <utility>

#include "dos/dos_path.h"
#include "dos/kit_scratch_sweep.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

RunLocks::RunLocks(std::string_view waiting_text) : waiting_line_(waiting_text) {}

RunLocks::~RunLocks() {
  Release(dir_lock_);
  Release(home_lock_);
}

void RunLocks::Release(HeldLock& lock) {
  if (lock.handle != platform::kNoFile) platform::HostFiles().Unlock(lock.handle);
  lock = HeldLock{};
}

// Tries first, so that the wait can be said before it starts.
int RunLocks::Take(HeldLock& lock, const std::string& host_path, std::string_view shown_as,
                   Target target) {
  const auto take = [&](bool wait, platform::FileHandle* handle) {
    return target == Target::kDir ? platform::HostFiles().LockDir(host_path, wait, handle)
                                  : platform::HostFiles().Lock(host_path, wait, handle);
  };
  platform::FileHandle handle = platform::kNoFile;
  int err = take(false, &handle);
  if (err == platform::kDosLockViolation) {
    platform::HostConsole().WriteLine(waiting_line_ + std::string(shown_as));
    err = take(true, &handle);
  }
  if (err == platform::kDosOk) lock = HeldLock{host_path, handle};
  return err;
}

void RunLocks::LockHome(const std::string& home_file, std::string_view shown_as) {
  if (home_lock_.handle != platform::kNoFile) return;
  Take(home_lock_, home_file, shown_as, Target::kFile);
}

void RunLocks::LockWorkDir(std::string_view dos_path) {
  if (dos_path.empty()) return;
  // Spelled as written first: the lock's own open says whether it is there.
  std::string host_path;
  if (AsWrittenHostPath(dos_path, &host_path) != platform::kDosOk) return;
  const int err = LockHostWorkDir(std::move(host_path), dos_path);
  if (err != platform::kDosFileNotFound && err != platform::kDosPathNotFound) return;
  if (ToHostPath(dos_path, PathUse::kExisting, &host_path) != platform::kDosOk) return;
  LockHostWorkDir(std::move(host_path), dos_path);
}

int RunLocks::LockHostWorkDir(std::string host_path, std::string_view shown_as) {
  if (host_path.empty()) return platform::kDosPathNotFound;
  while (host_path.size() > 1 && host_path.back() == '/') host_path.pop_back();
  if (host_path == dir_lock_.path) return platform::kDosOk;
  // Never two directory locks: the old one goes before the new one is waited for.
  Release(dir_lock_);
  const int err = Take(dir_lock_, host_path, shown_as, Target::kDir);
  // Unlocked, another run's kit may be at work there.
  if (dir_lock_.handle != platform::kNoFile && swept_dirs_.insert(host_path).second) {
    RemoveKitScratch(host_path);
  }
  return err;
}

}  // namespace kalvrex::dos
