#pragma once
// The run's advisory locks: one on its home, held for the whole run, and one
// on the directory it works in, which moves with every directory the run
// enters. A run waits for a lock only while it holds no directory lock, so
// two runs over the same directories wait for each other but never deadlock.
#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kalvrex::dos {

class RunLocks {
 public:
  // waiting_text (CP866) goes on the console, followed by the path,
  // whenever another run holds a lock.
  explicit RunLocks(std::string_view waiting_text);
  // Releases both (the host releases them anyway when the process ends).
  ~RunLocks();
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;

  // Locks the home through its host file home_file (created when missing),
  // waiting while another run holds it; shown_as (CP866) names it on the
  // console. A lock the host refuses is skipped: the run goes on unlocked
  // rather than not at all.
  void LockHome(const std::string& home_file, std::string_view shown_as);

  // Moves the directory lock to the directory (a DOS path), before anything
  // is written there; a lock already on it is kept. Does nothing for a name
  // that does not resolve.
  void LockWorkDir(std::string_view dos_path);
  // The same for a directory already found on the host; shown_as (CP866)
  // names it on the console. Once the lock is held, the first time in the
  // run, the scratch a killed kit program left there is removed. The lock's
  // error, 0 when it is held (a refusal leaves the directory unlocked).
  int LockHostWorkDir(std::string host_path, std::string_view shown_as);

 private:
  struct HeldLock {
    std::string path;  // host path; empty: none
    platform::FileHandle handle = platform::kNoFile;
  };
  enum class Target { kFile, kDir };
  int Take(HeldLock& lock, const std::string& host_path, std::string_view shown_as, Target target);
  static void Release(HeldLock& lock);

  std::string waiting_line_;
  HeldLock home_lock_;
  HeldLock dir_lock_;
  // Cleared of a killed kit program's scratch this run: what is left there
  // later is this run's own kit's, gone with it or left for the next run.
  std::set<std::string> swept_dirs_;
};

}  // namespace kalvrex::dos
