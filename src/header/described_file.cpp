#include "header/described_file.h"

#include <cstdint>
#include <string>

#include "dos/dos_file.h"
#include "header/refused_name.h"
#include "platform/host.h"
#include "run/run_log.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

// Where no lease tells, a file changed this shortly before counts as still
// being received.
constexpr std::int64_t kStillReceivingNs = 60'000'000'000;

bool ChangedJustNow(const platform::FileStatus& status) {
  return platform::HostClock().EpochNanoseconds() - status.modified_ns < kStillReceivingNs;
}

}  // namespace

void HeldLease::Release() {
  if (handle_ != platform::kNoFile) platform::HostFiles().ReleaseLease(handle_);
  handle_ = platform::kNoFile;
  checked_.reset();
}

DescribedFile CheckDescribedFile(const DescribedName& name, std::string_view header_name,
                                 HeldLease* lease) {
  if (lease != nullptr) lease->Release();
  if (IsRefusedFileName(name.view())) {
    ReportRefusedName(name.view());
    return DescribedFile::kRefused;
  }
  // A FIFO or a device under the name is no file that has arrived: an
  // archiver reading it would wait for ever.
  const std::string_view shown = WithoutTrailingBlanks(name.view());
  std::string path;
  platform::FileStatus checked;
  if (!dos::IsDosFile(name, &path, &checked)) {
    LogLine(Cat("Файл "_cp, shown, " не найден: "_cp, header_name, " оставлен."_cp));
    return DescribedFile::kWaiting;
  }
  platform::FileHandle held = platform::kNoFile;
  const platform::FileSystem::Lease state = platform::HostFiles().TakeReadLease(path, &held);
  if (state == platform::FileSystem::Lease::kOtherWriter ||
      (state == platform::FileSystem::Lease::kNone && ChangedJustNow(checked))) {
    LogLine(Cat("Файл "_cp, shown, " еще принимается: "_cp, header_name, " оставлен."_cp));
    return DescribedFile::kWaiting;
  }
  if (lease != nullptr) {
    lease->Hold(held, checked);
  } else if (held != platform::kNoFile) {
    platform::HostFiles().ReleaseLease(held);
  }
  return DescribedFile::kReady;
}

}  // namespace kalvrex
