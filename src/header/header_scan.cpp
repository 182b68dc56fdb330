#include "header/header_scan.h"

#include <string>
#include <vector>

#include "archive/extract.h"
#include "archive/files_bbs.h"
#include "archive/pack.h"
#include "base/cp866.h"
#include "base/run_log.h"
#include "base/settings.h"
#include "dos/dir_search.h"
#include "dos/dos_file.h"
#include "dos/dos_path.h"
#include "header/header_file.h"
#include "header/refused_name.h"
#include "platform/run_stop.h"

namespace kalvrex {

namespace {

[[noreturn]] void FailEnterDir(const Text<100>& dir) {
  const std::string message = Cat("ERROR : Не могу перейти в каталог : "_cp, dir);
  LogLine(message);
  ConsoleLine(message);
  platform::EndRun(4);
}

// The part of the described file's name that the commands use.
bool RefuseCurrentFile() {
  const Text<12> used(CurrentFile);
  if (!IsRefusedName(used)) return false;
  ReportRefusedName(used);
  return true;
}

void EraseHeader(const std::string& header_name) {
  if (platform::EraseDosFile(header_name) != 0) {
    ReportError(Cat("ERROR : нет доступа к файлу : "_cp, header_name));
  }
}

// One header's road: name, description, packing, listing, erasing. A name
// from the network that could change a command stops the road, and the
// header stays for the sysop to look at.
void ProcessHeader(const std::string& header_name) {
  if (IsRefusedName(header_name)) {
    ReportRefusedName(header_name);
    return;
  }
  CurrentFile = HeaderFileName(header_name);
  if (RefuseCurrentFile()) return;
  if (UseArchiveDescription(CurrentFile) != 0 || IsYes(Settings.OverwriteDIZ)) {
    CurrentFile = WriteDescription(header_name, Settings.From, CurrentFile);
    // The file line the description reader took may name another file.
    if (RefuseCurrentFile()) return;
    PackWithDescription(CurrentFile, header_name);
    AppendFilesBbs(CurrentFile);
  } else {
    PackHeaderOnly(CurrentFile, header_name);
  }
  if (IsYes(Settings.DelHdr)) EraseHeader(header_name);
}

}  // namespace

void ScanHeaderDir(Text<100> dir) {
  if (platform::ChangeDosDir(dir) != 0) FailEnterDir(dir);
  // A search that fails, or finds nothing, ends the scan without a word.
  std::vector<std::string> header_names;
  platform::FindHeaderFiles(&header_names);
  for (const std::string& header_name : header_names) ProcessHeader(header_name);
}

}  // namespace kalvrex
