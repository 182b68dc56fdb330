#include "header/echo_route.h"

#include <optional>

#include "archive/run_command.h"
#include "base/cp866.h"
#include "base/run_log.h"
#include "base/settings.h"
#include "base/text_ops.h"
#include "dos/dos_path.h"
#include "dos/run_locks.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "platform/run_stop.h"

namespace kalvrex {

namespace {

// The tag matches a box line that begins with it and a blank; an empty tag
// matches nothing.
bool BoxLineMatches(const Text<100>& box_line, const Text<100>& tag) {
  return !tag.empty() && box_line.view().starts_with(tag.view()) && box_line.size() > tag.size() &&
         box_line[tag.size()] == ' ';
}

// The first filebox line of the area, as a box line. The tag is upper-cased
// once a line has been read, and stays so for the log line.
std::optional<Text<100>> FindBoxLine(Text<100>& tag, const Text<12>& keyword_file_name) {
  for (int n = 1; n <= BoxCount; ++n) {
    Text<100> box_line(CfgGetNth("filebox", keyword_file_name, static_cast<std::int16_t>(n), ""));
    UpperCase(tag);
    UpperCase(box_line);
    TrimLeft(box_line);
    if (BoxLineMatches(box_line, tag)) return box_line;
  }
  return std::nullopt;
}

// The directory a matching box line names. Unlike BoxLineDir, the marks are
// treated before the backslash is added and keyed on the file's name.
Text<100> EchoDirOf(const Text<100>& box_line, const Text<100>& tag,
                    const Text<12>& keyword_file_name) {
  Text<100> dir(box_line.From(tag.size()));
  RemoveFirstHyphen(dir);
  if (keyword_file_name == "autouue.cfg") TreatExclamationMarks(dir);
  return dir;
}

}  // namespace

void EnterEchoDir(Text<100> area_tag, Text<12> keyword_file_name) {
  const std::optional<Text<100>> box_line = FindBoxLine(area_tag, keyword_file_name);
  // An area without a filebox line goes where the scan's fallback goes.
  Text<100> dir = box_line ? EchoDirOf(*box_line, area_tag, keyword_file_name)
                           : (IsYes(Settings.UseAUUEcfg) ? OutDir : Settings.MainBox);
  AddBackslash(dir);
  TrimLeft(dir);
  // The area is locked before the copy writes into it.
  platform::LockWorkDir(dir);
  // The interpreter's word on the copy is discarded, as is its result.
  RunCommand(ComSpec(), Cat("/c copy ", HomeDir, "file_id.diz ", dir, "file_id.diz >nul"));
  LogLine(Cat("Переход в каталог эхи: "_cp, "\"", area_tag, "\"", " - ", dir));
  platform::StopOnError(platform::ChangeDosDir(dir), "EnterEchoDir");
}

}  // namespace kalvrex
