#pragma once
// The signals that end a program from outside: SIGTERM (a time limit, a
// shutdown) and SIGINT and SIGHUP (a terminal). A child runs in a process
// group of its own, out of the terminal's reach, so on such a signal the
// program passes it on to the group of each child it is running, kills
// what is left of that group after a grace, removes the scratch it listed,
// and then dies of the signal as it would have without all this.
#include <signal.h>

#include <chrono>

#include "common/scratch_list.h"

namespace kalvrex::common {

// Installed by main for the program's life; the handling before comes back
// when it goes. A signal the program was started with ignored (nohup's
// SIGHUP, SIGINT in a background job) stays ignored.
class EndingSignals {
 public:
  // grace: how long a child's group has to end once the signal reached it.
  // scratch: what is removed before the program dies; may be null.
  EndingSignals(std::chrono::milliseconds grace, ScratchList* scratch);
  ~EndingSignals();
  EndingSignals(const EndingSignals&) = delete;
  EndingSignals& operator=(const EndingSignals&) = delete;

  static constexpr int kCount = 3;  // SIGHUP, SIGINT, SIGTERM

 private:
  struct sigaction before_[kCount] = {};
  bool replaced_[kCount] = {};
  int grace_before_ms_;
  ScratchList* scratch_before_;
  sigset_t mask_before_;
  bool queued_before_;
};

// While one lives the ending signals wait, so that making a piece of
// scratch and listing it, or starting a child and watching its group, is
// one step as the handler sees it. The handler notes a signal that comes
// meanwhile and does its work when the last one goes; no call is made
// either way, as a child is started thousands of times a run.
class EndingSignalsDeferred {
 public:
  EndingSignalsDeferred();
  ~EndingSignalsDeferred();
  EndingSignalsDeferred(const EndingSignalsDeferred&) = delete;
  EndingSignalsDeferred& operator=(const EndingSignalsDeferred&) = delete;
};

// True while the ending signals are installed: SIGCHLD is then blocked, so
// that a child's end waits, queued, for the one call that takes it
// (sigtimedwait), where a descriptor for the child would take three more.
bool ChildEndsQueued();

// A child's group, from the child's start until it is reaped: the handler
// passes the signal on to every group watched.
void WatchChildGroup(int pgid);
void UnwatchChildGroup(int pgid);

// Sends the signal to the child's whole group, or to the child alone
// should it have left its group; true when it went somewhere. Safe inside
// a signal handler.
bool SignalChildFamily(int pid, int signal_number);

// The list the installed handler removes, or null: where a program's
// scratch is listed.
ScratchList* InstalledScratch();

}  // namespace kalvrex::common
