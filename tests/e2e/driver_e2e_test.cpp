// The program as a sysop runs it: a copy in a home of its own, started from
// another directory; exit code, console text and the log's bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// The literal is one character but three bytes in UTF-8, so it is appended as a string, giving 240
// bytes for 80 characters. It can equal a log line only once that line has been turned into UTF-8.
const std::string kRule = [] {
  std::string s;
  for (int i = 0; i < 80; ++i) s += "─";
  return s;
}();

std::string Cfg(const std::string& lines) { return lines; }

// Looks for a whole line, equal byte for byte, at any position. It serves the checks where the
// place in the log is not part of what is tested; the others index the log directly.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DriverE2e, NoArgumentShowsUsageAndLogsTheEmptyName) {
  TestHome t;
  const RunResult r = t.Run({});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.console.find("Запуск : kalvrex [filename.ext] </f>|</h>"), std::string::npos);
  EXPECT_NE(r.console.find(" </h> - не использовать <filename.ext> (только *.hdr)"),
            std::string::npos);
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  // A fatal check, because the indexing below would read past the end of a shorter log. Entries 0
  // to 5 are the heading that starts a run's log, so the other tests look for a run's own messages
  // from index 6 on.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log[0], kRule);
  EXPECT_EQ(log[1],
            "========================<< Log работы KALVREX v. 1.2.2>>========================");
  EXPECT_EQ(log[2], kRule);
  // Day and month carry no leading zero, unlike the time below: 5-3-2024 matches and 05-03-2024
  // does not, while 09:05:07 matches and 9:5:7 does not. The match covers the whole line, so
  // trailing text would fail it too.
  EXPECT_TRUE(std::regex_match(
      log[3], std::regex("Дата запуска : (Воскр\\.|Понед\\.|Вторник|Среда|Четверг|Пятница|Субота), "
                         "[1-9][0-9]?-[1-9][0-9]?-[0-9]{4}")))
      << log[3];
  EXPECT_TRUE(
      std::regex_match(log[4], std::regex("Время запуска : [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
  EXPECT_EQ(log[5], kRule);
  // The two spaces are meant: the empty name stands between them.
  EXPECT_EQ(log[6], "Файл  не найден.");
}

// The help switch comes first and wins over the /h after it: the run ends with code 2 and takes
// the switch for a file name in the log, rather than starting a scan.
TEST(DriverE2e, UsageSwitchesAreLoggedAsNames) {
  for (const std::string sw : {"/?", "-?"}) {
    TestHome t;
    const RunResult r = t.Run({sw, "/h"});
    EXPECT_EQ(r.exit_code, 2) << sw;
    const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[6], "Файл " + sw + " не найден.");
  }
}

TEST(DriverE2e, UsageRunRecreatesTheLog) {
  TestHome t;
  WriteFile(t.home() / "kalvrex.log", "old run\r\n");
  EXPECT_EQ(t.Run({}).exit_code, 2);
  // The old line must be gone: had the run appended to the log, there would be eight lines here,
  // not seven.
  EXPECT_EQ(LogLinesUtf8(t.home() / "kalvrex.log").size(), 7u);
}

TEST(DriverE2e, MissingConfigurationStopsWithCodeOne) {
  TestHome t;
  const RunResult r = t.Run({"/h"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find("ERROR : Файл kalvrex.cfg не найден."), std::string::npos);
  EXPECT_TRUE(HasLine(LogLinesUtf8(t.home() / "kalvrex.log"),
                      "Ошибка : не найден файл конфигурации kalvrex.cfg"));
}

// A check that merely asks whether the name exists would accept this directory, so the run has to
// tell a file from a directory before it reads the configuration.
TEST(DriverE2e, ConfigurationThatIsADirectoryCountsAsMissing) {
  TestHome t;
  std::filesystem::create_directory(t.home() / "kalvrex.cfg");
  EXPECT_EQ(t.Run({"/h"}).exit_code, 1);
}

TEST(DriverE2e, ScanWithoutFileboxLinesScansOnlyMainBox) {
  TestHome t;
  t.Dir("in");
  WriteFile(t.home() / "kalvrex.cfg", Cfg("UseAUUEcfg NO\r\nMainBox ..\\in\r\n"));
  const RunResult r = t.Run({"/h"});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_NE(r.console.find("Работа успешно завершена."), std::string::npos);
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[6], "В файлах конфигурации не найдено путей для файлов из разных эх.");
  // The directory on disk is "in" and the configuration says "..\in", yet the log shows the path
  // in upper case with a closing backslash. Exit code 0 shows that the lower-case directory was
  // still found.
  EXPECT_EQ(log[7], "  ---> hdr файлы ищем в ..\\IN\\");
  EXPECT_EQ(log[8], "Работа успешно завершена.");
}

// The visits must come in a fixed order: MainBox, OutDir, then the fileboxes as they stand in
// autouue.cfg. The line behind a semicolon adds no visit. The written paths /a-b-c and /x!!!y must
// come out as AB-C and X!Y, matching the directories ab-c and x!y made here.
TEST(DriverE2e, ScanPlanWithAutouueVisitsMainBoxOutDirAndEveryFilebox) {
  TestHome t;
  for (const char* d : {"in", "out", "r50", "ab-c", "x!y"}) t.Dir(d);
  const std::string root = t.root().string();
  WriteFile(t.home() / "kalvrex.cfg", "MainBox " + root + "/in\r\nAUUEPath " + root + "/auue\r\n");
  WriteFile(t.root() / "auue" / "autouue.cfg", "OutDir " + root +
                                                   "/out\r\n"
                                                   "filebox R50.FILES " +
                                                   root +
                                                   "/r50\r\n"
                                                   "; filebox COMMENTED " +
                                                   root +
                                                   "/none\r\n"
                                                   "filebox AREA " +
                                                   root +
                                                   "/a-b-c\r\n"
                                                   "filebox BANG " +
                                                   root + "/x!!!y\r\n");
  const RunResult r = t.Run({"/f"});
  ASSERT_EQ(r.exit_code, 0) << r.console;
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  std::string upper_root = root;
  // The log shows paths in upper case, so the root is raised the same way before comparing. The
  // cast is needed because toupper is undefined for a negative char, which a byte above 127 can
  // be.
  for (char& c : upper_root) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> expected = {
      "Autouue.cfg ищем в " + upper_root + "/AUUE\\",
      "Работа с autouue.cfg",
      "Ищем hdr файлы в каталоге : " + upper_root + "/IN\\",
      "Ищем hdr файлы в каталоге : " + upper_root + "/OUT\\",
      "Ищем hdr файлы в каталоге : " + upper_root + "/R50\\",
      "Ищем hdr файлы в каталоге : " + upper_root + "/AB-C\\",
      "Ищем hdr файлы в каталоге : " + upper_root + "/X!Y\\",
      "Работа успешно завершена.",
  };
  // Six heading lines and eight expected ones make 14. An extra visit, such as one to the
  // commented filebox, fails here, and the fatal check keeps the loop within the log.
  ASSERT_EQ(log.size(), 6 + expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log[6 + i], expected[i]);
}

// With no UseAUUEcfg line in the configuration, autouue.cfg is required. The error goes to the
// console alone: the log must end at its eighth line, the one that announces work with
// autouue.cfg.
TEST(DriverE2e, MissingAutouueStopsWithCodeFourAndLogsNoError) {
  TestHome t;
  WriteFile(t.home() / "kalvrex.cfg", "MainBox ..\\in\r\n");
  const RunResult r = t.Run({"/h"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_NE(r.console.find("ERROR : Файл autouue.cfg не найден.\nИсправте kalvrex.cfg."),
            std::string::npos);
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[7], "Работа с autouue.cfg");
}

TEST(DriverE2e, SavedHeadersFileIsLookedUpInTheHomeNotTheCurrentDirectory) {
  TestHome t;
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\n");
  const auto cwd = t.Dir("elsewhere");
  // The file does exist where the program is started, so a lookup in the current directory would
  // succeed and the expected code 5 would not come.
  WriteFile(cwd / "saved.txt", "Subj:   x\r\nFile:   X.TXT\r\n");
  const RunResult r = t.Run({"saved.txt"}, {}, cwd);
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.console.find("ERROR : Файл saved.txt не найден."), std::string::npos);
  EXPECT_TRUE(HasLine(LogLinesUtf8(t.home() / "kalvrex.log"), "ERROR : Файл saved.txt не найден."));
}

// The dash form is no synonym for /f, although -? is taken as a help switch just like /?.
TEST(DriverE2e, ArgumentThatLooksLikeASwitchIsAFileName) {
  TestHome t;
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\n");
  const RunResult r = t.Run({"-f"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_NE(r.console.find("ERROR : Файл -f не найден."), std::string::npos);
}

TEST(DriverE2e, NameThenHScansOnlyAndNameThenFScansFirst) {
  TestHome t;
  t.Dir("in");
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\in\r\n");
  // Code 0 although the file is missing: with /h after it the name is not looked up. With /f the
  // same name ends the run with code 5, but after the scan.
  EXPECT_EQ(t.Run({"missing.txt", "/h"}).exit_code, 0);
  const RunResult r = t.Run({"missing.txt", "/f"});
  EXPECT_EQ(r.exit_code, 5);
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(log[7], "  ---> hdr файлы ищем в ..\\IN\\");
  // Directly after the scan line, which fixes the order. It also shows that the second run began a
  // new log, since a successful scan like the first run's puts its success message at this index.
  EXPECT_EQ(log[8], "ERROR : Файл missing.txt не найден.");
}

TEST(DriverE2e, MainBoxThatCannotBeEnteredEndsWithCodeFourAndNoSuccess) {
  TestHome t;
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox Q:\\IN\r\n");
  // No directory is given for drive Q, so the box cannot be entered. The check for the missing
  // success text matters beside the exit code, as a run could report both.
  const RunResult r = t.Run({"/h"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_NE(r.console.find("ERROR : Не могу перейти в каталог : Q:\\IN\\"), std::string::npos);
  EXPECT_EQ(r.console.find("Работа успешно завершена."), std::string::npos) << r.console;
}

TEST(DriverE2e, DriveLettersMapToTheirDirectories) {
  TestHome t;
  const auto d = t.Dir("drive-d");
  std::filesystem::create_directories(d / "Files" / "In");
  // Drive letter and path are in lower case while the directories are Files and In, so the
  // variable for D and a lookup that ignores case must work together. A box that cannot be entered
  // would give code 4.
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox d:\\files\\in\r\n");
  const RunResult r = t.Run({"/h"}, {{"KALVREX_DRIVE_D", d.string()}});
  EXPECT_EQ(r.exit_code, 0) << r.console;
}

TEST(DriverE2e, KalvrexHomeNamesAnotherHome) {
  TestHome t;
  const auto other = t.Dir("other-home");
  // The program's own directory gets no configuration, so code 0 proves that this one was read.
  // The two log checks then show that the log follows the named home as well.
  WriteFile(other / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox " + other.string() + "\r\n");
  const RunResult r = t.Run({"/h"}, {{"KALVREX_HOME", other.string()}});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  EXPECT_TRUE(std::filesystem::exists(other / "kalvrex.log"));
  EXPECT_FALSE(std::filesystem::exists(t.home() / "kalvrex.log"));
}

TEST(DriverE2e, CAndPosixLocalesGetUtf8AndACp866LocaleGetsItsBytes) {
  TestHome t;
  // A run without arguments prints Cyrillic usage text and needs no configuration, which makes it
  // a handy sample. Its UTF-8 output is the reference for the other locales.
  const RunResult utf8 = t.Run({}, {{"LANG", "C.UTF-8"}});
  // As under cron: no locale at all, or the C one.
  for (const char* lang : {"C", "POSIX", ""}) {
    EXPECT_EQ(t.Run({}, {{"LANG", lang}}).console, utf8.console) << lang;
  }
  EXPECT_EQ(utf8.console.find('\x1b'), std::string::npos) << "escapes only go to a terminal";
  const fs::path locales = t.Dir("locales");
  const std::string build =
      "localedef -i ru_RU -f IBM866 " + (locales / "ru_RU.IBM866").string() + " >/dev/null 2>&1";
  // The locale is built in the test's own directory and found through LOCPATH, so nothing is
  // installed on the system. Where it cannot be built, the UTF-8 checks above have already run and
  // only the CP866 part is skipped.
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no localedef with IBM866 here";
  const RunResult cp866 = t.Run({}, {{"LOCPATH", locales.string()}, {"LC_ALL", "ru_RU.IBM866"}});
  // Without this check, a run that ignored the locale would be reported less plainly, as a
  // conversion mismatch below.
  EXPECT_NE(cp866.console, utf8.console);
  EXPECT_EQ(Cp866ToUtf8ByIconv(cp866.console), utf8.console);
}

TEST(DriverE2e, AutouuePathThatCannotBeEnteredIsARuntimeError) {
  // A missing directory and a drive without one give different codes, and the number in the
  // console text must equal the exit code. MainBox on the same unmapped drive ends with code 4
  // instead.
  const std::pair<std::string, int> cases[] = {{"..\\NOWHERE", 3}, {"Q:\\FIDO", 15}};
  for (const auto& [path, code] : cases) {
    TestHome t;
    WriteFile(t.home() / "kalvrex.cfg", "AUUEPath " + path + "\r\n");
    const RunResult r = t.Run({"/h"});
    EXPECT_EQ(r.exit_code, code) << path;
    EXPECT_NE(r.console.find("Runtime error " + std::to_string(code) + " at "), std::string::npos)
        << r.console;
  }
}

// The home's lock is taken on kalvrex.log before the log is made. A link
// there, dangling or to a file outside the tree, is refused by both: the
// run ends as a home whose log cannot be made, and the link's target is
// neither made nor touched.
TEST(DriverE2e, AHomeLogThatIsALinkStopsWithCodeOneAndLeavesItsTargetAlone) {
  // Both cases are needed: creating a file through a dangling link would make the target, while
  // opening an existing one for rewriting would empty it.
  for (const bool target_exists : {false, true}) {
    SCOPED_TRACE(target_exists ? "a link to a file outside" : "a dangling link");
    TestHome t;
    WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\n");
    const fs::path target = t.root() / "outside.txt";
    if (target_exists) {
      WriteFile(target, "the sysop's own file\n");
      // Set back an hour so that a later write shows in the time even if it leaves the same bytes,
      // or comes within the clock's resolution.
      fs::last_write_time(target, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const auto written_before =
        target_exists ? fs::last_write_time(target) : fs::file_time_type::min();
    fs::create_symlink(target, t.home() / "kalvrex.log");
    const RunResult r = t.Run({"/h"});
    EXPECT_EQ(r.exit_code, 1) << r.console;
    EXPECT_NE(r.console.find("ERROR : Не могу создать файл kalvrex.log "), std::string::npos)
        << r.console;
    // The link itself must survive; replacing it with a regular log would spare the target but
    // still fail here.
    EXPECT_TRUE(fs::is_symlink(t.home() / "kalvrex.log"));
    if (target_exists) {
      EXPECT_EQ(ReadFile(target), "the sysop's own file\n");
      EXPECT_EQ(fs::last_write_time(target), written_before);
    } else {
      // symlink_status does not follow links, so anything left under the target's name counts,
      // even another dangling link.
      EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "nothing made at the target";
    }
  }
}

// Runs the home's program as an unprivileged user, so permission bits count
// even when the tests run as root; gives the exit code and the console.
// Permission bits stop only a user who is not root: root hands the run to
// nobody (setpriv needs root to do that); anyone else is stopped already.
enum class RunnerWithoutRights { kSelf, kNobody, kNone };

// The user is checked first because setpriv matters only to root. With kNone the callers skip,
// since root would pass the permission bits they set and the expected failure would not happen.
RunnerWithoutRights FindRunnerWithoutRights() {
  if (geteuid() != 0) return RunnerWithoutRights::kSelf;
  if (system("command -v setpriv >/dev/null") == 0) return RunnerWithoutRights::kNobody;
  return RunnerWithoutRights::kNone;
}

RunResult RunWithoutRights(const TestHome& t, RunnerWithoutRights runner, const std::string& args) {
  // The other user must be able to pass through this directory to reach the program in the home
  // below it.
  std::filesystem::permissions(t.root(), std::filesystem::perms(0777));
  const std::string as = runner == RunnerWithoutRights::kNobody
                             ? "setpriv --reuid=65534 --regid=65534 --clear-groups "
                             : "";
  // The outer shell opens out.txt and rc.txt, so they are written with the test's own rights. The
  // program's status goes to rc.txt, and the closing echo makes the whole command return 0 even
  // when the program fails. The arguments enter the command unquoted, so they must be plain words
  // such as /h.
  const std::string command = "cd / && LANG=C.UTF-8 " + as + (t.home() / "kalvrex").string() + " " +
                              args + " > " + (t.root() / "out.txt").string() + " 2>&1; echo $? > " +
                              (t.root() / "rc.txt").string();
  EXPECT_EQ(system(command.c_str()), 0);
  return {std::stoi(ReadFile(t.root() / "rc.txt")), ReadFile(t.root() / "out.txt")};
}

TEST(DriverE2e, HomeThatCannotBeWrittenStopsWithCodeOne) {
  const RunnerWithoutRights runner = FindRunnerWithoutRights();
  if (runner == RunnerWithoutRights::kNone) GTEST_SKIP() << "root without setpriv";
  TestHome t;
  std::filesystem::permissions(t.home(), std::filesystem::perms(0555));
  const RunResult r = RunWithoutRights(t, runner, "/h");
  // Write permission returns before the checks, because files in a directory without it cannot be
  // removed by an ordinary user.
  std::filesystem::permissions(t.home(), std::filesystem::perms(0755));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find("ERROR : Не могу создать файл kalvrex.log "), std::string::npos);
}

TEST(DriverE2e, UnreadableConfigurationCountsAsMissing) {
  const RunnerWithoutRights runner = FindRunnerWithoutRights();
  if (runner == RunnerWithoutRights::kNone) GTEST_SKIP() << "root without setpriv";
  TestHome t;
  // The log must be creatable by the other user: a home closed to writing also ends with code 1,
  // so the run would stop before it reached the configuration. The console text below tells the
  // two causes apart.
  std::filesystem::permissions(t.home(), std::filesystem::perms(0777));
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\n");
  // Taken away after the file is written, since an ordinary user could not open it for writing
  // afterwards.
  std::filesystem::permissions(t.home() / "kalvrex.cfg", std::filesystem::perms::none);
  const RunResult r = RunWithoutRights(t, runner, "/h");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.console.find("ERROR : Файл kalvrex.cfg не найден."), std::string::npos);
}

}  // namespace
}  // namespace kalvrex::e2e
