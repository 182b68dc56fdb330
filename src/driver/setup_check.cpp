/*
 * Looks at the setup step by step, printing what it sees and gathering the problems in one list
 * that RunSetupCheck prints at the end. CheckHome comes first and decides whether the rest
 * happens: it sets HomeDir and makes the home current, which the settings and the keyword files
 * rely on. CheckSettings then loads the global Settings, from which Check learns whether
 * autouue.cfg takes part. A RunEnded thrown on the way becomes one more problem, so the earlier
 * findings are still printed.
 */
#include "driver/setup_check.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/child_start.h"
#include "common/host_path.h"
#include "dos/command_interpreter.h"
#include "dos/dos_path.h"
#include "driver/load_settings.h"
#include "driver/setup_check_lines.h"
#include "driver/setup_check_plan.h"
#include "driver/setup_check_report.h"
#include "driver/setup_check_rights.h"
#include "keyfile/keyword_file.h"
#include "platform/home.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

using check::FromHost;
using check::Problem;
using check::Problems;
using check::Quoted;
using check::Say;

// The setting table has no row for filebox, so it is added by hand. The views point at string
// literals and outlive the vector.
std::vector<std::string_view> ConfigKeys() {
  std::vector<std::string_view> keys;
  for (const SettingRow& row : SettingRows()) keys.push_back(row.key);
  keys.push_back("filebox");
  return keys;
}

constexpr std::string_view kAutouueKeys[] = {"OutDir", "filebox"};

// Each setting as the run reads it, whether it came from the file, and the
// flags that are neither "YES" nor "NO".
void CheckSettings(Problems& problems) {
  Say("Settings (kalvrex.cfg in the home):");
  // Loads the real global record, not a copy: Check reads UseAUUEcfg from it afterwards.
  LoadSettings();
  // A marker used as the default of a second read. With "DelHdr YES" in the file the value equals
  // the built-in default, yet the marker does not come back, so the line still says "from the
  // file".
  constexpr std::string_view kAbsent = "\x01";
  for (const SettingRow& row : SettingRows()) {
    const bool from_file = CfgGetValue(row.key, "kalvrex.cfg", kAbsent) != kAbsent;
    const Text<100>& value = Settings.*row.value;
    // The key column is 14 wide: OverwriteDIZ, 12 characters, gets 2 blanks. A key longer than 14
    // would wrap the unsigned subtraction and make the std::string constructor throw.
    std::string shown = Cat("  ", row.key, std::string(14 - row.key.size(), ' '), Quoted(value));
    // Pads only; without the test, resize would cut a long directory value at 40 characters.
    if (shown.size() < 40) shown.resize(40, ' ');
    shown += from_file ? " from the file" : " default";
    if (row.key == "Counter" && !from_file)
      shown += " (\"Yes\" is not \"YES\": the counter is off)";
    Say(shown);
    // Defaults are not judged, or Counter's own "Yes" would be reported in a home that never set
    // it.
    if (from_file && IsFlagRow(row) && !IsYes(value) && !IsNo(value)) {
      Problem(
          problems,
          Cat(row.key, " is ", Quoted(value), ", neither \"YES\" nor \"NO\": it counts as not YES"),
          Cat("write \"", row.key, " YES\" or \"", row.key, " NO\", with nothing after it"));
    }
  }
}

void ShowDrives(Problems& problems) {
  Say("Drives (KALVREX_DRIVE_A .. KALVREX_DRIVE_Z):");
  bool any = false;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string name = Cat("KALVREX_DRIVE_", std::string(1, letter));
    const auto dir = platform::HostEnv().Get(name);
    if (!dir) continue;
    any = true;
    platform::FileStatus status;
    // A path that leads to a plain file counts as missing too; status is looked at only once Stat
    // has returned 0.
    const bool exists = platform::HostFiles().Stat(*dir, &status) == 0 && status.is_dir;
    Say(Cat("  ", std::string(1, letter), ": = ", FromHost(*dir), exists ? "" : "  (missing)"));
    if (!exists)
      Problem(problems, Cat(name, " names no directory"), Cat("create ", FromHost(*dir)));
  }
  if (!any) Say("  none mapped");
}

std::string ProgramPlace(const std::string& path) {
  const std::string kit = platform::KitDirectory();
  // The added slash keeps neighbours out: with the kit in /opt/kit, /opt/kit2/rar is not in it. An
  // empty kit is ruled out first, as the prefix would then be "/" and fit every absolute path.
  if (!kit.empty() && path.starts_with(kit + "/")) return "  (kit)";
  return "  (search path)";
}

// The host tool a kit program works over, found on PATH as the kit finds it.
std::optional<std::string> HostTool(const std::string& name) {
  const auto path = platform::HostEnv().Get("PATH");
  const std::string kit = platform::KitDirectory();
  return common::FindOnSearchPath(
      common::SearchDirs(path.value_or("")),
      [&](const std::string& dir) -> std::optional<std::string> {
        // The kit has an arj as well; with its directory on PATH, that one would otherwise be
        // taken for the host's arj.
        if (dir == kit) return std::nullopt;
        const std::string file = common::JoinHostPath(dir, name);
        platform::FileStatus status;
        if (platform::HostFiles().Stat(file, &status) != 0 || !status.executable)
          return std::nullopt;
        return file;
      });
}

void CheckArchivers(Problems& problems) {
  const auto comspec = platform::HostEnv().Get("COMSPEC");
  // Unset and empty differ: an unset COMSPEC goes on to the built-in interpreter's list below, an
  // empty one ends the step here.
  if (comspec && comspec->empty()) {
    Say("Archivers: COMSPEC is empty, so no archiver runs");
    Problem(problems, "COMSPEC is set but empty: no archiver can run",
            "unset COMSPEC to use the built-in interpreter");
    return;
  }
  // A COMSPEC that names the built-in interpreter falls through to the same list as an unset one.
  // Any other value ends in a return, because the kit and KALVREX_PATH are not what its commands
  // go through.
  if (comspec && !dos::IsBuiltInInterpreter(FromHost(*comspec))) {
    // Resolved as the runner resolves it: a DOS path of a program.
    std::string host;
    platform::FileStatus status;
    const bool there = dos::ToHostPath(FromHost(*comspec), dos::PathUse::kExisting, &host) == 0 &&
                       platform::HostFiles().Stat(host, &status) == 0 && !status.is_dir;
    Say(Cat("Archivers: every command goes to COMSPEC ", FromHost(*comspec),
            there ? "" : "  (not found)"));
    if (!there) {
      Problem(problems, Cat("COMSPEC ", FromHost(*comspec), " is no program that can run"),
              "unset COMSPEC to use the built-in interpreter, or name the interpreter's file");
    }
    return;
  }
  Say("Archivers (the built-in COMMAND.COM: the kit first, then PATH, or KALVREX_PATH):");
  for (const std::string_view name : {"rar", "ha", "arj", "lha", "pkunzip", "pkzip"}) {
    const std::string path = dos::ProgramFor(name);
    Say(Cat("  ", name, std::string(9 - name.size(), ' '),
            path.empty() ? std::string("not found") : Cat(FromHost(path), ProgramPlace(path))));
    if (path.empty()) {
      Problem(problems, Cat(name, " is not found"),
              Cat("install the kit with the program (cmake --install) or put a ", name,
                  " on KALVREX_PATH"));
    }
  }
  Say("Host tools the kit works over (on PATH):");
  // The second name of a pair is the package put into the suggested command; it may differ from
  // the tool's name, though the two are equal in these four.
  for (const auto& [tool, package] : {std::pair{"arj", "arj"}, std::pair{"zip", "zip"},
                                      std::pair{"unzip", "unzip"}, std::pair{"lhasa", "lhasa"}}) {
    const auto found = HostTool(tool);
    Say(Cat("  ", tool, std::string(9 - std::string_view(tool).size(), ' '),
            found ? FromHost(*found) : std::string("not found")));
    if (!found) Problem(problems, Cat(tool, " is not on PATH"), Cat("apt-get install ", package));
  }
}

// The home and kalvrex.cfg; false when the check cannot go on.
bool CheckHome(Problems& problems) {
  const auto from_env = platform::HostEnv().Get("KALVREX_HOME");
  const std::string home = platform::HomeDirectory();
  // An empty KALVREX_HOME is treated as unset, both in the label and in the choice of fix further
  // down.
  const bool env = from_env && !from_env->empty();
  Say(Cat("Home: ", FromHost(home), env ? "  (KALVREX_HOME)" : "  (the program's directory)"));
  // The run refuses such a home before anything is written; say so here too.
  if (platform::InstalledWithoutHome()) {
    Problem(problems, "an installed kalvrex has no home of its own",
            "set KALVREX_HOME to the directory that holds kalvrex.cfg");
    return false;
  }
  // Tested before HomeDir is assigned: Text<255> would cut a longer path, and the check would look
  // at some other directory.
  if (FromHost(home).size() > Text<255>::kCapacity) {
    Problem(problems, "the home's path is longer than 255 characters",
            "choose a shorter KALVREX_HOME");
    return false;
  }
  HomeDir = Text<255>(FromHost(home));
  // Makes the home current for the steps that follow: CurrentDir below means the home, and
  // kalvrex.cfg is opened by its bare name.
  if (dos::ChangeDosDir(HomeDir) != 0) {
    Problem(problems, Cat("the home ", FromHost(home), " is not a directory"),
            env ? "set KALVREX_HOME to the directory that holds kalvrex.cfg"
                : "set KALVREX_HOME, or put kalvrex.cfg beside the program");
    return false;
  }
  // kalvrex.log is made there anew by every run, and a saved-headers walk
  // writes its file_id.diz there.
  if (check::RightsHold("the home", platform::HostFiles().CurrentDir(), platform::Use::kChange,
                        problems)) {
    // Looked at only when the directory's own rights hold. Missing rights do not end the check, as
    // they do not decide whether kalvrex.cfg opens.
    for (const std::string_view name : {"kalvrex.log", "file_id.diz"}) {
      check::CheckRewrittenFile("the home", name, problems);
    }
  }
  // Joined without a separator, so home is taken to end in a slash, as LockHome takes HomeDir.
  Say(Cat("Configuration: ", FromHost(home), "kalvrex.cfg"));
  if (CfgFileOpenError("kalvrex.cfg") != 0) {
    Problem(problems, "kalvrex.cfg does not open in the home",
            env ? "copy kalvrex.cfg into KALVREX_HOME"
                : "set KALVREX_HOME to the directory that holds kalvrex.cfg");
    return false;
  }
  return true;
}

void Check(Problems& problems) {
  Say("kalvrex --check: a look at the setup; nothing is written, not even kalvrex.log");
  if (!CheckHome(problems)) return;
  CheckSettings(problems);
  const std::vector<std::string_view> config_keys = ConfigKeys();
  // Must follow CheckSettings. With YES, kalvrex.cfg is described with areas_active false;
  // autouue.cfg is described with it true in both cases.
  const bool autouue = IsYes(Settings.UseAUUEcfg);
  const check::KeywordFileLook config = {"kalvrex.cfg", config_keys, /*every_key_ours=*/true,
                                         /*areas_active=*/!autouue};
  const check::KeywordFileLook autouue_look = {"autouue.cfg", kAutouueKeys,
                                               /*every_key_ours=*/false, /*areas_active=*/true};
  check::CheckKeywordLines(config, problems);  // HomeDir is current
  ShowDrives(problems);
  check::CheckScanPlan(config, autouue_look, problems);
  CheckArchivers(problems);
}

}  // namespace

int RunSetupCheck() {
  // Declared outside the try, so what was found before a RunEnded survives the unwinding.
  Problems problems;
  try {
    Check(problems);
  } catch (const platform::RunEnded& end) {
    Problem(problems, Cat("the check stopped with DOS error ", std::to_string(end.exit_code)),
            "see the lines above");
  }
  if (problems.empty()) {
    Say("All well.");
    return 0;
  }
  Say(Cat(std::to_string(problems.size()), " problem(s):"));
  for (const std::string& problem : problems) Say(Cat("PROBLEM: ", problem));
  // The status does not carry the count: one problem and ten both give 1.
  return 1;
}

}  // namespace kalvrex
