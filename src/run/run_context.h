#pragma once
// What one run owns besides the program-wide values: its locks, its drive
// letters, the log's host path, the keyword files it has read, the locale its archive check
// reads names in. The driver makes one at the start of a run and installs
// it for the run's span, as the host services are installed; a test makes a
// fresh one. --check makes none, so it can take no lock and write no log.
#include <optional>
#include <string>
#include <string_view>

#include "dos/drive_map.h"
#include "dos/run_locks.h"
#include "dos/text_file.h"
#include "platform/utf8_locale.h"
#include "run/keyword_cache.h"

namespace kalvrex {

struct RunContext {
  explicit RunContext(std::string_view waiting_text) : locks(waiting_text) {}
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  dos::RunLocks locks;
  // The drive letters, read from the environment at the run's first path.
  dos::DriveMap drives;
  // Bound when the log is started, so a later change of directory does not
  // move the log, and found on the host then, so no line looks for it again.
  std::string log_host_path;
  // The log's length after the run's own last line, so the next line need
  // not read the tail again for a closing Ctrl-Z while nobody else wrote.
  std::optional<std::uint64_t> log_end;
  // The log, kept open from line to line while its path leads to it.
  dos::HeldText log;
  KeywordCache keyword_files;
  // Made at the first archive check: loading it costs more than a small
  // archive's check, and a run without archives never needs it.
  std::optional<platform::Utf8Locale> utf8_locale;
};

// The run under way, or nothing (--check, and tests of the layers below).
RunContext* CurrentRun();

// Installs a context for its own lifetime; the one before comes back after.
class ScopedRun {
 public:
  explicit ScopedRun(RunContext& run);
  ~ScopedRun();
  ScopedRun(const ScopedRun&) = delete;
  ScopedRun& operator=(const ScopedRun&) = delete;

 private:
  RunContext* before_;
  dos::DriveMap* drives_before_;
};

// Makes the directory current (ChangeDosDir) and moves the run's directory
// lock to it, before anything is written there. 0 or the DOS error.
int EnterWorkDir(std::string_view dos_path);
// Moves the run's directory lock to a directory not entered yet, before
// something is written into it from outside (the description routed to an
// echo area).
void LockWorkDir(std::string_view dos_path);

}  // namespace kalvrex
