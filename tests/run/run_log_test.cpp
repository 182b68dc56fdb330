/*
 * Checks the log file of a run, its copy to the system log, and what reaches the console, all on a
 * fake host. StartRunLog writes a header of six lines to kalvrex.log under HomeDir, and LogLine
 * then adds lines to it; the tests read the file back through LogLines. Several tests change the
 * file between two lines, since the log must cope with other writers, rotation and removal.
 * Failures are seen as exit codes through ExitCodeOf.
 */
#include "run/run_log.h"

#include <gtest/gtest.h>

#include "run/settings.h"
#include "support/fake_home.h"
#include "support/fake_host.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

using fakes::ExitCodeOf;
using fakes::FakeHost;

class RunLogTest : public ::testing::Test {
 protected:
  // HomeDir ends in a slash and the log is looked for at /home/kalvrex.log. The second directory
  // lets a test move away from it.
  void SetUp() override {
    host.files.AddDir("/home");
    host.files.AddDir("/elsewhere");
    HomeDir = "/home/";
  }
  // Splits the log at CR LF. With "one\r\ntwo\r\n" the ends are found at 3 and 8, and start
  // finishes at 10, the size of the text; a tail without CR LF leaves start short of the size and
  // fails the check.
  std::vector<std::string> LogLines() const {
    const std::string text = host.files.Contents("/home/kalvrex.log");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
  }
  // Declared before run, so the host is built first and outlives it.
  FakeHost host;
  fakes::FakeRun run;
};

TEST_F(RunLogTest, HeaderHoldsSixLinesWithTheStartDateAndTime) {
  // The fields are year, month, day, day of the week, hour, minute and second; the date line shows
  // month before day, so this gives 1-9-2000.
  host.clock.now = {2000, 1, 9, 0, 0, 0, 5};  // Sunday 9 January 2000
  StartRunLog();
  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], std::string(80, '\xC4'));
  EXPECT_EQ(lines[1],
            "========================<< Log работы KALVREX v. 1.2.2>>========================"_cp);
  EXPECT_EQ(lines[2], lines[0]);
  EXPECT_EQ(lines[3], "Дата запуска : Воскр., 1-9-2000"_cp);
  EXPECT_EQ(lines[4], "Время запуска : 00:00:05"_cp);
  EXPECT_EQ(lines[5], lines[0]);
}

TEST_F(RunLogTest, DateLineUsesEveryDayName) {
  // Sunday, day 0, is left to the header test above.
  const std::pair<int, std::string_view> days[] = {
      {1, "Понед."_cp},  {2, "Вторник"_cp}, {3, "Среда"_cp},
      {4, "Четверг"_cp}, {5, "Пятница"_cp}, {6, "Субота"_cp},
  };
  for (const auto& [dow, name] : days) {
    // The date stays the same while the day of the week changes, so the name must come from that
    // field and not be worked out from the date.
    host.clock.now = {1999, 12, 1, dow, 12, 30, 0};
    StartRunLog();
    EXPECT_EQ(LogLines()[3], Cat("Дата запуска : "_cp, name, ", 12-1-1999"));
    EXPECT_EQ(LogLines()[4], "Время запуска : 12:30:00"_cp);
  }
}

TEST_F(RunLogTest, StartRecreatesTheLog) {
  host.files.AddFile("/home/kalvrex.log", "an old run\r\n");
  StartRunLog();
  // Six lines are the header alone: the line of the old run is gone.
  EXPECT_EQ(LogLines().size(), 6u);
}

TEST_F(RunLogTest, LogLineCutsAtOneHundredAndStaysBoundToItsPath) {
  StartRunLog();
  // Were the log opened by a relative path, the lines below would land in /elsewhere.
  host.files.ChangeDir("/elsewhere");
  LogLine(std::string(120, 'a'));
  LogLine("second");
  const auto lines = LogLines();
  // Six header lines and the two written here.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[6], std::string(100, 'a'));
  EXPECT_EQ(lines[7], "second");
  EXPECT_FALSE(host.files.Exists("/elsewhere/kalvrex.log"));
}

// Texts from the network may carry escape sequences or line ends that
// would recolour the terminal or forge a line of the log.
// The run's own lines end in CR LF; what another writer added since, a
// closing Ctrl-Z among it, is looked at again before the next line.
TEST_F(RunLogTest, ClosingMarkAddedBetweenLinesIsOverwritten) {
  StartRunLog();
  LogLine("one");
  LogLine("two");
  // The mark stands after the last CR LF; "three" must take its place, or the log would hold it in
  // the middle.
  host.files.AddFile("/home/kalvrex.log", host.files.Contents("/home/kalvrex.log") + "\x1A");
  LogLine("three");
  host.files.AddFile("/home/kalvrex.log", host.files.Contents("/home/kalvrex.log") + "x\r\n\x1A");
  LogLine("four");
  const auto lines = LogLines();
  // Six header lines and five more, with the other writer's "x" kept in its place.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
            (std::vector<std::string>{"one", "two", "three", "x", "four"}));
}

// The log stays open between lines; one rotated away (renamed, a new one
// made in its place) keeps the lines written before, and the next line goes
// to the new log, as when each line opened the log afresh.
TEST_F(RunLogTest, ALogRotatedAwayKeepsItsLinesAndTheNextLineGoesToTheNewOne) {
  StartRunLog();
  LogLine("one");
  ASSERT_EQ(host.files.Rename("/home/kalvrex.log", "/home/kalvrex.log.1"), 0);
  host.files.AddFile("/home/kalvrex.log", "rotated\r\n");
  LogLine("two");
  LogLine("three");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"rotated", "two", "three"}));
  const std::string old = host.files.Contents("/home/kalvrex.log.1");
  // Five bytes are "one" with its CR LF, so nothing was added to the renamed log.
  EXPECT_EQ(old.substr(old.size() - 5), "one\r\n");
}

TEST_F(RunLogTest, ControlCharactersShowAsQuestionMarksOnTheConsoleAndInTheLog) {
  StartRunLog();
  // Escape and CR come before the Russian text, LF, DEL and tab after it; each becomes one
  // question mark, so the length stays the same.
  const std::string forged(Cat("tag\x1b[2J\r", "Работа успешно завершена."_cp, "\n\x7F\t"));
  const std::string shown(Cat("tag?[2J?", "Работа успешно завершена."_cp, "???"));
  LogLine(forged);
  ConsoleLine(forged);
  EXPECT_EQ(LogLines().back(), shown);
  EXPECT_EQ(host.console.lines().back().text, shown);
  // Every other byte stays: box-drawing and Cyrillic letters of CP866.
  const std::string kept(Cat("\xC4\xB3 ", "АБВ"_cp));
  LogLine(kept);
  EXPECT_EQ(LogLines().back(), kept);
}

TEST_F(RunLogTest, SystemLogGetsEveryLineButTheRulesWhenTurnedOn) {
  SystemLogOn = true;
  host.clock.now = {2000, 1, 9, 0, 0, 0, 5};
  StartRunLog();
  LogLine("Ищем hdr файлы в каталоге : \x1B[2J"_cp);
  ReportError("ERROR : Недопустимое имя файла : a*b"_cp);
  // Of the six header lines the three rules are left out, which leaves three, and the two lines
  // written after them make five.
  const std::vector<std::pair<platform::SystemLogLevel, std::string>> expected = {
      {platform::SystemLogLevel::kInfo,
       std::string(
           "========================<< Log работы KALVREX v. 1.2.2>>========================"_cp)},
      {platform::SystemLogLevel::kInfo, std::string("Дата запуска : Воскр., 1-9-2000"_cp)},
      {platform::SystemLogLevel::kInfo, std::string("Время запуска : 00:00:05"_cp)},
      // As the log file shows it: a control character cannot forge a line.
      {platform::SystemLogLevel::kInfo, std::string("Ищем hdr файлы в каталоге : ?[2J"_cp)},
      {platform::SystemLogLevel::kError, std::string("ERROR : Недопустимое имя файла : a*b"_cp)},
  };
  std::vector<std::pair<platform::SystemLogLevel, std::string>> sent;
  for (const auto& line : host.system_log.lines) sent.emplace_back(line.level, line.text);
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(LogLines().size(), 8u);  // the log file as without the copy
}

TEST_F(RunLogTest, SystemLogGetsNothingWhenOff) {
  StartRunLog();
  LogLine("Работа успешно завершена."_cp);
  EXPECT_TRUE(host.system_log.lines.empty());
}

TEST_F(RunLogTest, LogThatCannotBeCreatedEndsTheRunWithCodeOne) {
  host.files.FailOpen("/home/kalvrex.log", 5);
  // The run ends with 1, not with the error 5 that the open gave.
  EXPECT_EQ(ExitCodeOf(StartRunLog), 1);
  const auto& lines = host.console.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "");
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].text, "ERROR : Не могу создать файл kalvrex.log "_cp);
  EXPECT_EQ(lines[2].color, 4);
  // The error was shown in colour 4, and the console is left in 15 afterwards.
  EXPECT_EQ(host.console.color(), 15);
}

TEST_F(RunLogTest, FailedWritesStopTheRun) {
  StartRunLog();
  // Counted from here, so it hits the first write LogLine makes.
  host.files.FailNthWrite(1, 101);
  EXPECT_EQ(ExitCodeOf([] { LogLine("full disk"); }), 101);
  EXPECT_EQ(host.console.Utf8Lines().back().rfind("Runtime error 101 at ", 0), 0u);
  // The second write from here fails, so StartRunLog gets its first write through and stops
  // partway.
  host.files.FailNthWrite(2, 101);
  EXPECT_EQ(ExitCodeOf(StartRunLog), 101);
}

TEST_F(RunLogTest, LogRemovedDuringTheRunStopsTheNextLine) {
  StartRunLog();
  host.files.Remove("/home/kalvrex.log");
  // The missing log is not made anew: the line ends the run with 2, file not found.
  EXPECT_EQ(ExitCodeOf([] { LogLine("gone"); }), 2);
}

TEST(TwoDigitsTest, PadsOneDigitAndKeepsTheFirstTwo) {
  // Longer numbers keep their leading digits, not the remainder: 123 gives "12", not "23".
  const std::pair<std::uint16_t, const char*> cases[] = {{0, "00"},  {7, "07"},   {10, "10"},
                                                         {59, "59"}, {123, "12"}, {65535, "65"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(TwoDigits(n).str(), text) << n;
}

TEST(BannerTest, SecondLineIsCyanAndCyanStays) {
  FakeHost host;
  ShowBanner();
  const auto& lines = host.console.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "");
  // Finding the text at position 0 checks the start of the line and leaves its end open.
  EXPECT_EQ(lines[1].text.rfind("KALVREX  Version 1.2.2  ", 0), 0u);
  EXPECT_EQ(lines[2].text.rfind("              Visit us ", 0), 0u);
  EXPECT_EQ(lines[2].color, 3);
  EXPECT_EQ(host.console.color(), 3);
}

}  // namespace
}  // namespace kalvrex
