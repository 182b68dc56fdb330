/*
 * Runs one host program to its end through common::StartAndWait and turns the result into a
 * ChildOutcome, with a start failure given as a DOS number.
 */
#include "platform/child_process.h"

#include <cerrno>

#include "common/child_start.h"
#include "platform/dos_error.h"
#include "platform/host.h"

namespace kalvrex::platform {

namespace {

constexpr int kDosInvalidFormat = 11;

// DOS's load-and-execute errors where the host has a like cause.
int StartErrorOf(int err) {
  // ENOEXEC and E2BIG need their own cases: DosErrorFromErrno would give 5 for both.
  switch (err) {
    case ENOEXEC:
      return kDosInvalidFormat;
    case ENOMEM:
    case E2BIG:
      return kDosOutOfMemory;
    default:
      return DosErrorFromErrno(err);
  }
}

}  // namespace

ChildOutcome RunHostProgram(const std::string& host_path, const std::vector<std::string>& argv,
                            ChildStdout out) {
  common::ChildStart start;
  start.path = host_path;
  start.argv = argv;
  start.stdout_null = out == ChildStdout::kNull;
  start.timeout_seconds = common::ChildTimeoutSeconds(HostEnv().Get("KALVREX_CHILD_TIMEOUT"));
  const common::ChildEnd end = common::StartAndWait(start);
  ChildOutcome outcome;
  // After a failed start, exit_code and timed_out_after keep their 0, which says nothing about the
  // child.
  if (end.start_errno != 0) {
    outcome.start_error = StartErrorOf(end.start_errno);
    return outcome;
  }
  outcome.exit_code = end.exit_code;
  // The limit is reported only when it ended the child.
  if (end.timed_out) outcome.timed_out_after = start.timeout_seconds;
  return outcome;
}

}  // namespace kalvrex::platform
