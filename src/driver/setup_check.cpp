#include "driver/setup_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/case_blind.h"
#include "common/child_start.h"
#include "common/codepage.h"
#include "common/host_path.h"
#include "dos/command_interpreter.h"
#include "dos/dos_path.h"
#include "driver/load_settings.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "keyfile/scan_plan.h"
#include "platform/dos_error.h"
#include "platform/home.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

// Texts here are CP866, as everything the console is given.
using Problems = std::vector<std::string>;

void Say(std::string_view text) { platform::HostConsole().WriteLine(text); }

std::string FromHost(const std::string& utf8) { return common::Utf8ToCp866(utf8).value_or(utf8); }

std::string Quoted(std::string_view text) { return Cat("\"", text, "\""); }

void Problem(Problems& problems, std::string_view what, std::string_view fix) {
  problems.push_back(Cat(what, "; fix: ", fix));
}

bool IsWritableDir(const std::string& host_path) {
  platform::FileStatus status;
  return platform::HostFiles().Stat(host_path, &status) == 0 && status.is_dir && !status.read_only;
}

// Edit distance, to name the key a typo most likely meant.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = common::SameNameCaseBlind(a.substr(i - 1, 1), b.substr(j - 1, 1));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string_view> KnownKeys() {
  std::vector<std::string_view> keys;
  for (const SettingRow& row : SettingRows()) keys.push_back(row.key);
  keys.push_back("filebox");
  return keys;
}

// kalvrex.cfg as a whole: keys that are none of the known ones (a typo makes
// the program take the default without a word) and lines too long to count.
void CheckConfigLines(Problems& problems) {
  const std::vector<std::string_view> known = KnownKeys();
  for (const CfgLine& line : CfgLines("kalvrex.cfg")) {
    const std::string where = Cat("kalvrex.cfg line ", std::to_string(line.number));
    const std::string key = line.text.substr(0, line.text.find_first_of(" \t"));
    const auto same = [&key](std::string_view k) { return common::SameNameCaseBlind(key, k); };
    if (std::none_of(known.begin(), known.end(), same)) {
      const auto nearest = std::min_element(known.begin(), known.end(), [&key](auto a, auto b) {
        return Distance(key, a) < Distance(key, b);
      });
      const bool close = Distance(key, *nearest) <= 2;
      Problem(problems,
              Cat(where, ": ", Quoted(key), " is not a known key, so the line is ignored"),
              close ? Cat("write ", *nearest, " (a typo?)")
                    : std::string("correct the key or make the line a comment (\";\")"));
    }
    if (GivesNoValue(line.text)) {
      Problem(
          problems,
          Cat(where, " has ", std::to_string(kValueLineLimit),
              " characters or more: its value is never read"),
          Cat("shorten the line to at most ", std::to_string(kValueLineLimit - 1), " characters"));
    }
  }
}

// Each setting as the run reads it, whether it came from the file, and the
// flags that are neither "YES" nor "NO".
void CheckSettings(Problems& problems) {
  Say("Settings (kalvrex.cfg in the home):");
  LoadSettings();
  constexpr std::string_view kAbsent = "\x01";
  for (const SettingRow& row : SettingRows()) {
    const bool from_file = CfgGetValue(row.key, "kalvrex.cfg", kAbsent) != kAbsent;
    const Text<100>& value = Settings.*row.value;
    std::string shown = Cat("  ", row.key, std::string(14 - row.key.size(), ' '), Quoted(value));
    if (shown.size() < 40) shown.resize(40, ' ');
    shown += from_file ? " from the file" : " default";
    if (row.key == "Counter" && !from_file)
      shown += " (\"Yes\" is not \"YES\": the counter is off)";
    Say(shown);
    if (from_file && IsFlagRow(row) && !IsYes(value) && !IsNo(value)) {
      Problem(
          problems,
          Cat(row.key, " is ", Quoted(value), ", neither \"YES\" nor \"NO\": it counts as not YES"),
          Cat("write \"", row.key, " YES\" or \"", row.key, " NO\", with nothing after it"));
    }
  }
  CheckConfigLines(problems);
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
    const bool exists = platform::HostFiles().Stat(*dir, &status) == 0 && status.is_dir;
    Say(Cat("  ", std::string(1, letter), ": = ", FromHost(*dir), exists ? "" : "  (missing)"));
    if (!exists)
      Problem(problems, Cat(name, " names no directory"), Cat("create ", FromHost(*dir)));
  }
  if (!any) Say("  none mapped");
}

// Where a missing directory would be on the host (CP866): its deepest
// existing part resolved, the rest as written.
std::optional<std::string> HostDirToCreate(std::string_view dos_dir) {
  std::string dos(dos_dir);
  std::string rest;
  while (!dos.empty() && (dos.back() == '\\' || dos.back() == '/')) dos.pop_back();
  while (!dos.empty()) {
    std::string host;
    if (dos::ToHostPath(dos, dos::PathUse::kExisting, &host) == 0) {
      host = std::filesystem::path(host).lexically_normal().string();
      if (host.size() > 1 && host.back() == '/') host.pop_back();
      return Cat(FromHost(host), rest);
    }
    const std::size_t cut = dos.find_last_of("\\/");
    if (cut == std::string::npos || cut + 1 == dos.size()) break;
    rest = Cat("/", dos.substr(cut + 1), rest);
    dos.resize(cut);
    if (dos.size() == 2 && dos[1] == ':') dos += '\\';  // the drive's root
  }
  return std::nullopt;
}

// The fix for a directory that cannot be entered.
std::string DirFix(std::string_view dos_dir, int error, std::string_view where) {
  if (error == platform::kDosInvalidDrive && dos_dir.size() > 1 && dos_dir[1] == ':') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_dir[0])));
    return Cat("set KALVREX_DRIVE_", std::string(1, letter), " to the host directory of drive ",
               std::string(1, letter), ":");
  }
  if (const auto host = HostDirToCreate(dos_dir))
    return Cat("create ", *host, " or correct ", where);
  return Cat("create the directory or correct ", where);
}

// Enters the directory as the run would, from the current directory, and
// says where it lands. The run stops with exit code 4 where this fails.
bool CheckDir(std::string_view label, std::string_view dos_dir, std::string_view where,
              Problems& problems) {
  std::string shown = Cat("  ", label, "  ", dos_dir, " -> ");
  const int error = dos::ChangeDosDir(dos_dir);
  if (error != 0) {
    Say(Cat(shown, error == platform::kDosInvalidDrive ? "drive not mapped" : "not found"));
    Problem(problems,
            Cat(label, ": cannot enter ", dos_dir, " (DOS error ", std::to_string(error), ")"),
            DirFix(dos_dir, error, where));
    return false;
  }
  const std::string host = platform::HostFiles().CurrentDir();
  const bool writable = IsWritableDir(host);
  Say(Cat(shown, FromHost(host), writable ? "  exists, writable" : "  exists, NOT writable"));
  if (!writable) {
    Problem(problems, Cat(label, ": ", FromHost(host), " is read-only"),
            "give the directory its owner-write bit (chmod u+w)");
  }
  return true;
}

void EnterOrStop(std::string_view dir) { platform::StopOnError(dos::ChangeDosDir(dir), "check"); }

// The scan plan of "kalvrex /h", each directory entered from where the run
// would stand: relative names depend on the directory scanned before.
void CheckScanPlan(Problems& problems) {
  const bool autouue = IsYes(Settings.UseAUUEcfg);
  if (autouue) {
    // HomeDir is current: the lines a sysop may expect to count.
    if (const auto unused = CfgCountKey("filebox", "kalvrex.cfg"); unused > 0) {
      Say(Cat("Note: the ", std::to_string(unused),
              " filebox line(s) of kalvrex.cfg are not used while UseAUUEcfg is \"YES\""));
    }
    Say("autouue.cfg (UseAUUEcfg is \"YES\"):");
    if (!CheckDir("AUUEPath", Settings.AUUEPath, "AUUEPath in kalvrex.cfg", problems)) return;
    if (CfgFileOpenError("autouue.cfg") != 0) {
      Say("  autouue.cfg not found there");
      Problem(problems, Cat("autouue.cfg is not in AUUEPath ", Settings.AUUEPath),
              "set AUUEPath to the uudecoder's directory, or write \"UseAUUEcfg NO\"");
      return;
    }
    OutDir = CfgGetValue("OutDir", "autouue.cfg", Settings.AUUEPath);
    TrimLeft(OutDir);
    AddBackslash(OutDir);
  }
  const Text<12> keyword_file = ActiveBoxSource().file;
  BoxCount = CfgCountKey("filebox", keyword_file);
  Say(Cat("Scan plan (kalvrex /h), ", std::to_string(BoxCount), " filebox line(s) in ",
          keyword_file, ":"));
  CheckDir("MainBox", Settings.MainBox, "MainBox in kalvrex.cfg", problems);
  if (BoxCount == 0) return;  // then the run scans MainBox alone
  if (autouue) CheckDir("OutDir", OutDir, "OutDir in autouue.cfg", problems);
  for (std::int16_t n = 1; n <= BoxCount && n > 0; ++n) {
    const PlannedBox box = NthPlannedBox(n, EnterOrStop);
    const std::string_view tag = box.tag;
    const Text<100>& dir = box.dir;
    const std::string where = Cat("the filebox line of ", tag, " in ", keyword_file);
    CheckDir(Cat("filebox ", tag), dir, where, problems);
    // A line without a directory sends the scan to the root of the drive.
    if (dir == "\\") {
      Problem(problems,
              Cat("filebox ", tag, ": no directory after the area tag, so the root is scanned"),
              Cat("give the directory in ", where));
    }
  }
}

std::string ProgramPlace(const std::string& path) {
  const std::string kit = platform::KitDirectory();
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
  if (comspec && comspec->empty()) {
    Say("Archivers: COMSPEC is empty, so no archiver runs");
    Problem(problems, "COMSPEC is set but empty: no archiver can run",
            "unset COMSPEC to use the built-in interpreter");
    return;
  }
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
  const bool env = from_env && !from_env->empty();
  Say(Cat("Home: ", FromHost(home), env ? "  (KALVREX_HOME)" : "  (the program's directory)"));
  if (FromHost(home).size() > Text<255>::kCapacity) {
    Problem(problems, "the home's path is longer than 255 characters",
            "choose a shorter KALVREX_HOME");
    return false;
  }
  HomeDir = Text<255>(FromHost(home));
  if (dos::ChangeDosDir(HomeDir) != 0) {
    Problem(problems, Cat("the home ", FromHost(home), " is not a directory"),
            env ? "set KALVREX_HOME to the directory that holds kalvrex.cfg"
                : "set KALVREX_HOME, or put kalvrex.cfg beside the program");
    return false;
  }
  if (!IsWritableDir(platform::HostFiles().CurrentDir())) {
    Problem(problems, "the home is read-only: kalvrex.log cannot be written there",
            "give the home its owner-write bit (chmod u+w)");
  }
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
  ShowDrives(problems);
  CheckScanPlan(problems);
  CheckArchivers(problems);
}

}  // namespace

int RunSetupCheck() {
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
  return 1;
}

}  // namespace kalvrex
