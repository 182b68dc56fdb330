#include "dos/run_locks.h"

#include <utility>

#include "dos/dos_path.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::dos {

namespace {

struct HeldLock {
  std::string path;  // host path; empty: none
  platform::FileHandle handle = platform::kNoFile;
};

bool started = false;
std::string waiting_line;
HeldLock home_lock;
HeldLock dir_lock;

void Release(HeldLock& lock) {
  if (lock.handle != platform::kNoFile) platform::HostFiles().Unlock(lock.handle);
  lock = HeldLock{};
}

// Tries first, so that the wait can be said before it starts.
void Take(HeldLock& lock, const std::string& host_path, std::string_view shown_as) {
  platform::FileHandle handle = platform::kNoFile;
  int err = platform::HostFiles().Lock(host_path, false, &handle);
  if (err == platform::kDosLockViolation) {
    platform::HostConsole().WriteLine(waiting_line + std::string(shown_as));
    err = platform::HostFiles().Lock(host_path, true, &handle);
  }
  if (err == platform::kDosOk) lock = HeldLock{host_path, handle};
}

}  // namespace

void StartRunLocks(std::string_view waiting_text) {
  started = true;
  waiting_line = waiting_text;
}

void LockHome(const std::string& home_file, std::string_view shown_as) {
  if (!started || home_lock.handle != platform::kNoFile) return;
  Take(home_lock, home_file, shown_as);
}

void LockWorkDir(std::string_view dos_path) {
  if (!started || dos_path.empty()) return;
  std::string host_path;
  if (ToHostPath(dos_path, PathUse::kExisting, &host_path) != platform::kDosOk) return;
  LockHostWorkDir(std::move(host_path), dos_path);
}

void LockHostWorkDir(std::string host_path, std::string_view shown_as) {
  if (!started || host_path.empty()) return;
  while (host_path.size() > 1 && host_path.back() == '/') host_path.pop_back();
  if (host_path == dir_lock.path) return;
  // Never two directory locks: the old one goes before the new one is waited for.
  Release(dir_lock);
  Take(dir_lock, host_path, shown_as);
}

void EndRunLocks() {
  Release(dir_lock);
  Release(home_lock);
  started = false;
  waiting_line.clear();
}

}  // namespace kalvrex::dos
