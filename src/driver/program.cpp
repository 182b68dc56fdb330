#include "driver/program.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/codepage.h"
#include "dos/dos_path.h"
#include "dos/run_locks.h"
#include "driver/help_text.h"
#include "driver/load_settings.h"
#include "driver/setup_check.h"
#include "header/header_scan.h"
#include "header/saved_headers.h"
#include "keyfile/box_line.h"
#include "keyfile/keyword_file.h"
#include "keyfile/scan_plan.h"
#include "platform/console.h"
#include "platform/home.h"
#include "platform/host.h"
#include "platform/run_stop.h"
#include "run/run_context.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "text/cp866.h"
#include "text/exit_codes.h"
#include "text/text_ops.h"

namespace kalvrex {

namespace {

struct WorkPlan {
  bool scan = false;
  bool saved = false;
};

bool IsOneOf(std::string_view arg, std::initializer_list<std::string_view> texts) {
  for (auto t : texts) {
    if (arg == t) return true;
  }
  return false;
}

bool IsWorkSwitch(std::string_view arg) { return IsOneOf(arg, {"/f", "/F", "/h", "/H"}); }

WorkPlan PlanFor(std::string_view first, std::string_view second) {
  WorkPlan plan;
  plan.scan = IsWorkSwitch(first) || IsWorkSwitch(second);
  plan.saved = !IsWorkSwitch(first) && !IsOneOf(second, {"/h", "/H"});
  return plan;
}

void ShowUsage(std::string_view first) {
  ShowBanner();
  platform::HostConsole().SetColor(platform::kRed);
  ConsoleLine("Запуск : kalvrex [filename.ext] </f>|</h>"_cp);
  ConsoleLine(" [filename.ext] - файл с сохраненными hdr'ами"_cp);
  ConsoleLine(" </f> - вместе с <filename.ext> искать hdr файлы"_cp);
  ConsoleLine(" </h> - не использовать <filename.ext> (только *.hdr)"_cp);
  SetConsoleColor(platform::kWhite);
  LogLine(Cat("Файл "_cp, first, " не найден."_cp));
  platform::EndRun(exit_code::kUsageShown);
}

void EnterDir(std::string_view dir, std::string_view location) {
  platform::StopOnError(EnterWorkDir(dir), location);
}

// The home as a CP866 text; a host name without a CP866 form is kept as bytes.
// A home longer than its text would be cut and the log made somewhere else,
// so it is refused before anything is written. So is an installed program's
// directory (/usr/bin): it is the system's, and a log left there outlives
// the package.
Text<255> HostHome() {
  if (platform::InstalledWithoutHome()) {
    FailRunLog(
        "An installed kalvrex has no home of its own: KALVREX_HOME names the home, the "
        "directory that holds kalvrex.cfg and gets kalvrex.log.");
  }
  const std::string home = platform::HomeDirectory();
  const std::string text = common::Utf8ToCp866(home).value_or(home);
  if (text.size() > Text<255>::kCapacity) FailRunLog();
  return Text<255>(text);
}

// The home's lock is on its log, the one file every run of the home rewrites.
void LockHome(dos::RunLocks& locks) {
  const std::string log = Cat(HomeDir, "kalvrex.log");
  std::string log_file;
  if (dos::ToHostPath(log, dos::PathUse::kCreate, &log_file) == 0) locks.LockHome(log_file, log);
}

void CheckConfiguration() {
  if (CfgFileOpenError("kalvrex.cfg") == 0) return;
  ConsoleBlank();
  ConsoleBlank();
  LogLine("Ошибка : не найден файл конфигурации kalvrex.cfg"_cp);
  ConsoleRed("ERROR : Файл kalvrex.cfg не найден."_cp);
  platform::EndRun(exit_code::kNoLogOrConfig);
}

void SwitchToAutouue() {
  LogLine(Cat("Autouue.cfg ищем в "_cp, Settings.AUUEPath));
  LogLine("Работа с autouue.cfg"_cp);
  EnterDir(Settings.AUUEPath, "AUUEPath");
  if (CfgFileOpenError("autouue.cfg") == 0) return;
  ConsoleLine("ERROR : Файл autouue.cfg не найден."_cp);
  ConsoleLine("Исправте kalvrex.cfg."_cp);
  platform::EndRun(exit_code::kDirNotEntered);
}

// The exit code the run owes: the first header or record that went wrong.
int FirstOf(int earlier, int later) { return earlier != 0 ? earlier : later; }

int LogAndScan(std::string_view dir) {
  LogLine(Cat("Ищем hdr файлы в каталоге : "_cp, dir));
  return ScanHeaderDir(dir);
}

int RunScanPlan() {
  if (BoxCount == 0) {
    LogLine("В файлах конфигурации не найдено путей для файлов из разных эх."_cp);
    LogLine(Cat("  ---> hdr файлы ищем в "_cp, Settings.MainBox));
    return ScanHeaderDir(Settings.MainBox);
  }
  int problem = LogAndScan(Settings.MainBox);
  if (PlanScansOutDir()) problem = FirstOf(problem, LogAndScan(OutDir));
  const auto enter = [](std::string_view dir) { EnterDir(dir, "filebox"); };
  for (std::int16_t n = 1; n <= BoxCount && n > 0; ++n) {
    problem = FirstOf(problem, LogAndScan(NthPlannedBox(n, enter).dir));
  }
  return problem;
}

// A saved-headers file that does not open is the last work's end: 5, unless
// the scan before it already owes a code.
int RunSavedHeaders(std::string_view name) {
  if (CfgFileOpenError(name) == 0) return ProcessSavedHeaders(name, Settings.From);
  ReportError(Cat("ERROR : Файл "_cp, name, " не найден."_cp));
  return exit_code::kNotOpened;
}

void FinishRun() {
  platform::HostConsole().Clear();
  ShowBanner();
  SetConsoleColor(platform::kWhite);
  ConsoleBlank();
  ConsoleBlank();
  ConsoleLine("Работа успешно завершена."_cp);
  LogLine("Работа успешно завершена."_cp);
}

void Run(RunContext& run, const std::vector<std::string>& args) {
  const std::string first = args.size() > 0 ? args[0] : std::string();
  const std::string second = args.size() > 1 ? args[1] : std::string();

  platform::HostConsole().Clear();
  SystemLogOn = platform::HostEnv().Get("KALVREX_SYSLOG") == "1";
  HomeDir = HostHome();
  LockHome(run.locks);
  StartRunLog();
  if (first.empty() || IsOneOf(first, {"/?", "-?"})) ShowUsage(first);
  ShowBanner();
  SetConsoleColor(platform::kLightGrey);
  EnterDir(HomeDir, "HomeDir");
  CheckConfiguration();
  LoadSettings();
  if (IsYes(Settings.UseAUUEcfg)) SwitchToAutouue();
  ConsoleBlank();
  ConsoleBlank();
  ConsoleLine("Идет работа , подождите..."_cp);
  ReadPlanHead([](std::string_view dir) { EnterDir(dir, "HomeDir"); });

  const WorkPlan plan = PlanFor(first, second);
  if (plan.saved) SavedHeadersName = Text<255>(first);
  int problem = plan.scan ? RunScanPlan() : 0;
  EnterDir(HomeDir, "HomeDir");
  if (plan.saved) problem = FirstOf(problem, RunSavedHeaders(first));
  // A header or record that went wrong: all the other work is done, and
  // the run says so by its exit code, not by the message of success.
  if (problem != 0) platform::EndRun(problem);
  FinishRun();
}

}  // namespace

int RunProgram(const std::vector<std::string>& args) {
  // Looks that touch nothing: before the console is cleared or the log made.
  const std::string_view first = args.empty() ? std::string_view() : std::string_view(args[0]);
  // --check anywhere but alone would be a real run, or a check of something
  // it does not look at: neither is what was asked for.
  if (std::find(args.begin(), args.end(), "--check") != args.end()) {
    if (args.size() == 1) return RunSetupCheck();
    platform::HostConsole().WriteLine("kalvrex: --check takes no other argument");
    ShowUsageLines();
    return exit_code::kUsageShown;
  }
  if (first == "--help") {
    ShowHelp();
    return 0;
  }
  if (first == "--version") {
    ShowVersion();
    return 0;
  }
  // What the run owns goes with it: its locks are released here.
  RunContext run("Ждем окончания другого запуска : "_cp);
  const ScopedRun installed(run);
  try {
    Run(run, args);
  } catch (const platform::RunEnded& end) {
    return end.exit_code;
  }
  return 0;
}

}  // namespace kalvrex
