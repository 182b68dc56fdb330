/*
 * Works out which directories a scan visits from the settings and one keyword file's filebox
 * lines. ReadPlanHead comes first, since PlanScansOutDir tests the BoxCount it sets; NthPlannedBox
 * picks its source again at each call.
 */
#include "keyfile/scan_plan.h"

#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "run/settings.h"
#include "text/text_ops.h"

namespace kalvrex {

BoxSource ActiveBoxSource() {
  if (IsYes(Settings.UseAUUEcfg)) return {Settings.AUUEPath.view(), "autouue.cfg"};
  return {HomeDir.view(), "kalvrex.cfg"};
}

void ReadPlanHead(const std::function<void(std::string_view)>& enter) {
  if (IsYes(Settings.UseAUUEcfg)) {
    // AUUEPath is the default, so a missing or blank OutDir value falls back to it.
    OutDir = CfgGetValue("OutDir", "autouue.cfg", Settings.AUUEPath);
    TrimLeft(OutDir);
    AddBackslash(OutDir);
  } else {
    enter(HomeDir.view());
  }
  BoxCount = CfgCountKey("filebox", ActiveBoxSource().file);
}

bool PlanScansOutDir() { return BoxCount > 0 && IsYes(Settings.UseAUUEcfg); }

PlannedBox NthPlannedBox(std::int16_t n, const std::function<void(std::string_view)>& enter) {
  const BoxSource source = ActiveBoxSource();
  enter(source.dir);
  PlannedBox box;
  box.line = BoxLineOf(CfgGetNth("filebox", source.file, n, "").view());
  box.dir = BoxLineDir(box.line);
  // Without a blank, find gives npos and the whole line becomes the tag.
  box.tag = Text<100>(box.line.view().substr(0, box.line.view().find(' ')));
  return box;
}

}  // namespace kalvrex
