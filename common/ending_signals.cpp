#include "common/ending_signals.h"

#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace kalvrex::common {

namespace {

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM};
static_assert(std::size(kEndingSignals) == EndingSignals::kCount);
// More children at once than a program here ever runs (one).
constexpr int kGroupSlots = 4;

// What the handler reads. A signal handler is handed nothing but the
// signal's number, so the groups it must end, their grace and the scratch
// it must remove have to be where it can find them: this one object, of
// lock-free atomics only, which normal code changes only through
// EndingSignals and the watch functions below.
struct HandlerState {
  std::atomic<int> groups[kGroupSlots];
  std::atomic<int> grace_ms;
  std::atomic<ScratchList*> scratch;
  std::atomic<int> deferring;        // EndingSignalsDeferred alive
  std::atomic<int> deferred_signal;  // the first that came meanwhile, else 0
  std::atomic<bool> child_ends_queued;
};
HandlerState handler_state;

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<ScratchList*>::is_always_lock_free,
              "a signal handler reads the state");

// Ended, and not reaped, so its group id cannot have gone to another
// group. ECHILD: not ours to wait for, so nothing to wait for.
bool LeaderEnded(int pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;
  }
  return info.si_pid == pid;
}

void WaitForLeaders(int grace_ms) {
  constexpr int kStepMs = 10;
  const timespec step{0, kStepMs * 1'000'000L};
  for (int waited = 0; waited < grace_ms; waited += kStepMs) {
    bool all_ended = true;
    for (const auto& group : handler_state.groups) {
      const int pgid = group.load();
      if (pgid > 0 && !LeaderEnded(pgid)) all_ended = false;
    }
    if (all_ended) return;
    ::nanosleep(&step, nullptr);
  }
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kEndingSignals) sigaddset(&set, signal_number);
  return set;
}

sigset_t ChildEndSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  return set;
}

// Only calls a handler may make. The ending signals are blocked while this
// runs, so the raise at the end takes effect once they are not, with the
// default action: the program dies of the signal, as without the handler.
void EndOnSignal(int signal_number) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &default_action, nullptr);
  bool any_group = false;
  for (const auto& group : handler_state.groups) {
    const int pgid = group.load();
    if (pgid > 0 && SignalChildFamily(pgid, signal_number)) any_group = true;
  }
  if (any_group) {
    WaitForLeaders(handler_state.grace_ms.load());
    for (const auto& group : handler_state.groups) {
      const int pgid = group.load();
      if (pgid > 0) SignalChildFamily(pgid, SIGKILL);
    }
  }
  if (const ScratchList* scratch = handler_state.scratch.load()) scratch->RemoveAllFromDisk();
  ::raise(signal_number);
}

extern "C" void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  if (handler_state.deferring.load() > 0) {
    int none = 0;
    handler_state.deferred_signal.compare_exchange_strong(none, signal_number);
  } else {
    EndOnSignal(signal_number);
  }
  errno = saved_errno;
}

bool IsIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

EndingSignals::EndingSignals(std::chrono::milliseconds grace, ScratchList* scratch)
    : grace_before_ms_(handler_state.grace_ms.exchange(static_cast<int>(grace.count()))),
      scratch_before_(handler_state.scratch.exchange(scratch)) {
  const sigset_t child_end = ChildEndSet();
  ::pthread_sigmask(SIG_BLOCK, &child_end, &mask_before_);
  queued_before_ = handler_state.child_ends_queued.exchange(true);
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  action.sa_mask = EndingSet();  // one at a time
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kCount; ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &before_[i]);
    if (IsIgnored(before_[i])) continue;
    replaced_[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
}

EndingSignals::~EndingSignals() {
  for (int i = 0; i < kCount; ++i) {
    if (replaced_[i]) ::sigaction(kEndingSignals[i], &before_[i], nullptr);
  }
  handler_state.child_ends_queued.store(queued_before_);
  if (sigismember(&mask_before_, SIGCHLD) == 0) {
    const sigset_t child_end = ChildEndSet();
    ::pthread_sigmask(SIG_UNBLOCK, &child_end, nullptr);
  }
  handler_state.scratch.store(scratch_before_);
  handler_state.grace_ms.store(grace_before_ms_);
}

EndingSignalsDeferred::EndingSignalsDeferred() { handler_state.deferring.fetch_add(1); }

EndingSignalsDeferred::~EndingSignalsDeferred() {
  if (handler_state.deferring.fetch_sub(1) != 1) return;
  const int signal_number = handler_state.deferred_signal.exchange(0);
  if (signal_number == 0) return;
  // As the handler would have run: the others wait meanwhile, and the
  // signal raised at its end kills once they are let through.
  const sigset_t ending = EndingSet();
  ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  EndOnSignal(signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

bool ChildEndsQueued() { return handler_state.child_ends_queued.load(); }

void WatchChildGroup(int pgid) {
  for (auto& group : handler_state.groups) {
    int free_slot = 0;
    if (group.compare_exchange_strong(free_slot, pgid)) return;
  }
}

void UnwatchChildGroup(int pgid) {
  for (auto& group : handler_state.groups) {
    int watched = pgid;
    group.compare_exchange_strong(watched, 0);
  }
}

ScratchList* InstalledScratch() { return handler_state.scratch.load(); }

bool SignalChildFamily(int pid, int signal_number) {
  return ::kill(-pid, signal_number) == 0 || ::kill(pid, signal_number) == 0;
}

}  // namespace kalvrex::common
