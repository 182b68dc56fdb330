#include "header/described_file.h"

#include <string>

#include "base/cp866.h"
#include "base/run_log.h"
#include "base/text_ops.h"
#include "dos/dos_path.h"
#include "header/refused_name.h"
#include "platform/host.h"

namespace kalvrex {

namespace {

// The name as written is the lookup's first answer, so one stat both finds
// it and tells what it is; only a miss goes on to the case-blind lookup.
bool FoundAsFile(const Text<12>& name, std::string* path) {
  platform::FileStatus status;
  bool found = platform::AsWrittenHostPath(name.view(), path) == 0 &&
               platform::HostFiles().Stat(*path, &status) == 0;
  if (!found) {
    found = platform::ToHostPathAfterMiss(name.view(), platform::PathUse::kExisting, path) == 0 &&
            platform::HostFiles().Stat(*path, &status) == 0;
  }
  return found && !status.is_dir && !status.is_special;
}

}  // namespace

DescribedFile CheckDescribedFile(const Text<12>& name, std::string_view header_name) {
  if (IsRefusedFileName(name.view())) {
    ReportRefusedName(name.view());
    return DescribedFile::kRefused;
  }
  // A FIFO or a device under the name is no file that has arrived: an
  // archiver reading it would wait for ever.
  const std::string_view shown = WithoutTrailingBlanks(name.view());
  std::string path;
  if (!FoundAsFile(name, &path)) {
    LogLine(Cat("Файл "_cp, shown, " не найден: "_cp, header_name, " оставлен."_cp));
    return DescribedFile::kWaiting;
  }
  if (platform::HostFiles().HasOtherWriter(path)) {
    LogLine(Cat("Файл "_cp, shown, " еще принимается: "_cp, header_name, " оставлен."_cp));
    return DescribedFile::kWaiting;
  }
  return DescribedFile::kReady;
}

}  // namespace kalvrex
