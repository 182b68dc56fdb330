#pragma once
// Is a described file ready to be listed, packed and erased? A header often
// arrives before its file, or while a mailer is still receiving it.
#include <optional>
#include <string_view>

#include "archive/pack.h"
#include "platform/file_system.h"
#include "text/described_name.h"

namespace kalvrex {

// The checks every described file passes before anything is done for it:
// its name is not refused (reported; the run's exit code is then 6), the
// file is there (case-blind, in the current directory) and no other process
// still writes it (both logged; the header waits for a later run).
enum class DescribedFile {
  kReady,
  kRefused,
  kWaiting,
};
class HeldLease;
// name: the part of the name that the commands use (UsedName). A ready
// file's read lease goes to *lease, held until the caller releases it, so a
// writer that comes later is seen at the erase, with what the check saw of
// the file; without lease it goes at once. Where no lease can be had, a
// file changed within the last 60 seconds is still being received.
DescribedFile CheckDescribedFile(const DescribedName& name, std::string_view header_name,
                                 HeldLease* lease = nullptr);

// A lease held for the length of a header's road.
class HeldLease {
 public:
  HeldLease() = default;
  ~HeldLease() { Release(); }
  HeldLease(const HeldLease&) = delete;
  HeldLease& operator=(const HeldLease&) = delete;
  // Takes the lease of a checked file, and what the check saw of it.
  void Hold(platform::FileHandle handle, const platform::FileStatus& checked) {
    Release();
    handle_ = handle;
    checked_ = checked;
  }
  platform::FileHandle handle() const { return handle_; }
  // What the pack and the erase need of it; waiting_for names the header.
  LeaseAtErase AtErase(std::string_view waiting_for) const {
    return LeaseAtErase{handle_, waiting_for, false, checked_};
  }
  void Release();

 private:
  platform::FileHandle handle_ = platform::kNoFile;
  std::optional<platform::FileStatus> checked_;
};

}  // namespace kalvrex
