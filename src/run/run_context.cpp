#include "run/run_context.h"

#include "dos/dos_path.h"

namespace kalvrex {

namespace {

// The one pointer to the run, set only by ScopedRun, as the host services
// are set only by InstallHost.
RunContext* current = nullptr;

}  // namespace

RunContext* CurrentRun() { return current; }

RunContext::~RunContext() { dos::CloseText(log.file); }

ScopedRun::ScopedRun(RunContext& run)
    : before_(current), drives_before_(dos::UseDriveMap(&run.drives)) {
  current = &run;
}

ScopedRun::~ScopedRun() {
  current = before_;
  dos::UseDriveMap(drives_before_);
}

int EnterWorkDir(std::string_view dos_path) {
  std::string entered;
  const int error = dos::ChangeDosDir(dos_path, &entered);
  // Entered already, but nothing is written there before the lock.
  if (error == 0 && current != nullptr) current->locks.LockHostWorkDir(entered, dos_path);
  return error;
}

void LockWorkDir(std::string_view dos_path) {
  if (current != nullptr) current->locks.LockWorkDir(dos_path);
}

}  // namespace kalvrex
