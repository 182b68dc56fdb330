#include "header/described_file.h"

#include <string>

#include "dos/dos_file.h"
#include "header/refused_name.h"
#include "platform/host.h"
#include "run/run_log.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

DescribedFile CheckDescribedFile(const DescribedName& name, std::string_view header_name) {
  if (IsRefusedFileName(name.view())) {
    ReportRefusedName(name.view());
    return DescribedFile::kRefused;
  }
  // A FIFO or a device under the name is no file that has arrived: an
  // archiver reading it would wait for ever.
  const std::string_view shown = WithoutTrailingBlanks(name.view());
  std::string path;
  if (!dos::IsDosFile(name, &path)) {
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
