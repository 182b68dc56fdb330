#include "header/echo_route.h"

#include <optional>

#include "archive/run_command.h"
#include "dos/dos_path.h"
#include "dos/run_locks.h"
#include "header/walk_dir.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "run/run_context.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

// The tag matches a box line that begins with it and a blank; an empty tag
// matches nothing.
bool BoxLineMatches(std::string_view box_line, std::string_view tag) {
  return !tag.empty() && box_line.starts_with(tag) && box_line.size() > tag.size() &&
         box_line[tag.size()] == ' ';
}

// The first filebox line of the area, as a box line. The tag is upper-cased
// once a line has been read, and stays so for the log line.
std::optional<Text<100>> FindBoxLine(Text<100>& tag, const Text<12>& keyword_file_name) {
  // The lines one by one, as CfgGetNth gives them (upper-cased already), in
  // one look at the file; only the matching one is copied.
  if (BoxCount > 0) UpperCase(tag);
  std::optional<Text<100>> found;
  // A tag of one word is its box line's first word: found by that at once.
  if (tag.view().find(' ') == std::string_view::npos) {
    CfgFindFirstWord("filebox", keyword_file_name, BoxCount, tag.view(),
                     [&](std::string_view value) {
                       found = Text<100>(value.substr(value.find_first_not_of(' ')));
                     });
    return found;
  }
  CfgFindNth("filebox", keyword_file_name, BoxCount, [&](std::string_view value) {
    const auto start = value.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    const std::string_view box_line = value.substr(start);
    if (BoxLineMatches(box_line, tag.view())) found = Text<100>(box_line);
    return found.has_value();
  });
  return found;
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

EchoRoute RouteEchoArea(Text<100> area_tag, Text<12> keyword_file_name) {
  const std::optional<Text<100>> box_line = FindBoxLine(area_tag, keyword_file_name);
  // An area without a filebox line goes where the scan's fallback goes.
  Text<100> dir = box_line ? EchoDirOf(*box_line, area_tag, keyword_file_name)
                           : (IsYes(Settings.UseAUUEcfg) ? OutDir : Settings.MainBox);
  AddBackslash(dir);
  TrimLeft(dir);
  return {area_tag, dir};
}

int EnterEchoDir(const EchoRoute& route) {
  // The area is locked before the copy writes into it.
  LockWorkDir(route.dir);
  // The interpreter's word on the copy is discarded, as is its result.
  RunCommand(ComSpec(), Cat("/c copy ", HomeDir, "file_id.diz ", route.dir, "file_id.diz >nul"));
  LogLine(Cat("Переход в каталог эхи: "_cp, "\"", route.tag, "\"", " - ", route.dir));
  return EnterWalkDir(route.dir);
}

}  // namespace kalvrex
