/*
 * Checks how console text leaves the program: CP866 bytes become UTF-8 or stay raw, and colours
 * become ANSI escapes or nothing. The formatting functions are tested first with fixed modes, then
 * DetectConsoleMode() under a changed environment and standard output, and last PosixConsole
 * writing to a real descriptor. The environment and standard output belong to the whole process,
 * so the tests that change them put them back before they end.
 */
#include <fcntl.h>
#include <iconv.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "platform/posix_console.h"
#include "platform/run_stop.h"
#include "support/child_recorder.h"
#include "support/fake_host.h"

namespace kalvrex::platform {
namespace {

// The first value selects UTF-8 over raw CP866, the second allows escape sequences.
constexpr ConsoleMode kPlainUtf8{true, false};
constexpr ConsoleMode kPlainRaw{false, false};
constexpr ConsoleMode kTerminalUtf8{true, true};

// What iconv makes of CP866 bytes: the reference the console must match.
std::string IconvCp866ToUtf8(const std::string& in) {
  // iconv_open() takes the target encoding first and the source second.
  iconv_t cd = iconv_open("UTF-8", "CP866");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // A UTF-8 character has at most four bytes, so the conversion cannot run out of room.
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  EXPECT_NE(iconv(cd, &src, &src_left, &dst, &dst_left), static_cast<std::size_t>(-1));
  iconv_close(cd);
  // dst_left counts the unused bytes: for the single byte 0x90, 4 are reserved and 2 remain, so
  // the result is 2 bytes long.
  out.resize(out.size() - dst_left);
  return out;
}

TEST(ConsoleFormatTest, Utf8OutputEqualsIconvForEveryPrintableByte) {
  std::string all;
  // The counter is an int because a char type could not pass 0xFF to end the loop. DEL (0x7F) is
  // left out as a control character.
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b != 0x7F) all += static_cast<char>(b);
  }
  EXPECT_EQ(FormatConsoleLine(all, kWhite, true, kPlainUtf8), IconvCp866ToUtf8(all) + "\n");
}

// These expected values are written out by hand, so they hold even if iconv and the console should
// agree on a wrong character.
TEST(ConsoleFormatTest, PinnedCharacters) {
  struct Case {
    const char* cp866;
    const char* utf8;
  } cases[] = {
      {"\x90\xA0\xA1\xAE\xE2\xA0", "Работа"},
      {"\xC4", "─"},
      {"\xF0\xF1", "Ёё"},
      {"\xFC", "№"},
      {"\xFF", "\u00A0"},
      {"ERROR : ", "ERROR : "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatConsoleLine(c.cp866, kLightGrey, false, kPlainUtf8),
              std::string(c.utf8) + "\n");
  }
}

TEST(ConsoleFormatTest, RawModeWritesTheCp866BytesAsTheyAre) {
  EXPECT_EQ(FormatConsoleLine("\x90\xA0\xA1\xAE\xE2\xA0", kRed, true, kPlainRaw),
            "\x90\xA0\xA1\xAE\xE2\xA0\n");
}

TEST(ConsoleFormatTest, EscapesOnlyWhenAllowedAndAColourWasSet) {
  // The reset comes before the line feed, so the colour does not run into the next line.
  EXPECT_EQ(FormatConsoleLine("x", kRed, true, kTerminalUtf8), "\x1b[31mx\x1b[0m\n");
  EXPECT_EQ(FormatConsoleLine("x", kRed, true, kPlainUtf8), "x\n");
  EXPECT_EQ(FormatConsoleLine("x", kRed, false, kTerminalUtf8), "x\n");
  EXPECT_EQ(ClearScreenBytes(kTerminalUtf8), "\x1b[H\x1b[2J");
  EXPECT_EQ(ClearScreenBytes(kPlainUtf8), "");
}

// The palette has blue in bit 0 and red in bit 2, ANSI the other way round, so 1 gives 34 and 4
// gives 31. Bit 3 adds 60: 12 is bright red, 31 + 60 = 91. For 0x83 the top bit is dropped, which
// leaves 3 and gives 36.
TEST(ConsoleFormatTest, PaletteToAnsi) {
  struct Case {
    int color;
    int sgr;
  } cases[] = {
      {0, 30}, {1, 34}, {2, 32}, {3, 36},  {4, 31},  {5, 35},  {6, 33},
      {7, 37}, {8, 90}, {9, 94}, {12, 91}, {14, 93}, {15, 97}, {0x83, 36},  // blink bit ignored
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiColorOf(c.color), c.sgr) << c.color;
}

TEST(ConsoleFormatTest, OnlyACp866CodesetGetsRawBytes) {
  for (const char* yes : {"CP866", "cp866", "IBM866", "ibm-866"}) {
    EXPECT_TRUE(IsCp866Codeset(yes)) << yes;
  }
  // The C and POSIX locales (ANSI_X3.4-1968, or nothing) get UTF-8.
  for (const char* no : {"ANSI_X3.4-1968", "", "UTF-8", "KOI8-R", "CP1251"}) {
    EXPECT_FALSE(IsCp866Codeset(no)) << no;
  }
}

// Sets or clears an environment variable for one test.
class ScopedEnv {
 public:
  // A null value clears the variable. The name is kept as a pointer, so it must outlive the
  // object, as a string literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since setenv() may make the pointer from getenv()
    // invalid.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  // Empty here means the variable was not set, which differs from being set to an empty string;
  // the destructor restores either state.
  std::optional<std::string> old_;
};

TEST(ConsoleModeTest, CLocaleGetsUtf8AndTheLocaleIsNotKept) {
  // A null locale only asks for the current one. The answer is copied because a later setlocale()
  // call may overwrite it.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  {
    ScopedEnv lc("LC_ALL", "C.UTF-8");
    EXPECT_TRUE(DetectConsoleMode().utf8);
  }
  {
    ScopedEnv lc("LC_ALL", "C");
    ScopedEnv lang("LANG", "C");
    EXPECT_TRUE(DetectConsoleMode().utf8);
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

// Standard output put on a pseudo-terminal for the life of the object.
class StdoutOnTerminal {
 public:
  StdoutOnTerminal() {
    // The master must be granted and unlocked before its slave can be opened. It stays open until
    // the destructor, since closing it would hang up the terminal. O_NOCTTY keeps it from becoming
    // the controlling terminal.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    // Text still buffered belongs to the old output and must go there before the descriptor is
    // switched.
    std::fflush(nullptr);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::close(slave);
  }
  ~StdoutOnTerminal() {
    // Flushes while the terminal is still in place, so its buffered text does not end up in the
    // restored output.
    std::fflush(nullptr);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(master_);
  }

 private:
  int master_ = -1;
  int saved_ = -1;
};

TEST(ConsoleModeTest, EscapesOnlyToATerminalWithoutNoColor) {
  {
    // With NO_COLOR cleared, only the missing terminal can account for the result.
    ScopedEnv no_color("NO_COLOR", nullptr);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open("/dev/null", O_WRONLY);
    ::dup2(file, STDOUT_FILENO);
    const bool escapes = DetectConsoleMode().escapes;
    ::dup2(saved, STDOUT_FILENO);
    ::close(file);
    ::close(saved);
    EXPECT_FALSE(escapes) << "not a terminal";
  }
  StdoutOnTerminal terminal;
  bool unset, empty, set;
  {
    ScopedEnv no_color("NO_COLOR", nullptr);
    unset = DetectConsoleMode().escapes;
  }
  {
    // An empty NO_COLOR counts as not set, so escapes stay on.
    ScopedEnv no_color("NO_COLOR", "");
    empty = DetectConsoleMode().escapes;
  }
  {
    ScopedEnv no_color("NO_COLOR", "1");
    set = DetectConsoleMode().escapes;
  }
  EXPECT_TRUE(unset);
  EXPECT_TRUE(empty);
  EXPECT_FALSE(set);
}

class PosixConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's file.
    path_ =
        std::filesystem::temp_directory_path() / ("kalvrex-console-" + std::to_string(::getpid()));
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    ::close(fd_);
    std::filesystem::remove(path_);
  }
  // Reads the file by path while fd_ is still open, so a line must have reached the descriptor by
  // the time WriteLine() returns.
  std::string Written() const { return fakes::ReadWholeFile(path_); }

  std::filesystem::path path_;
  int fd_ = -1;
};

TEST_F(PosixConsoleTest, WritesLinesWithLfAndTheColourOfEach) {
  PosixConsole console(fd_, kTerminalUtf8);
  console.Clear();
  console.WriteLine("KALVREX");
  console.SetColor(kRed);
  console.WriteLine("ERROR : \x8D\xA5\xE2");
  console.SetColor(kWhite);
  console.WriteLine("");
  // KALVREX has no escapes because no colour was set before it. The last line is empty but still
  // gets its colour and reset.
  EXPECT_EQ(Written(), "\x1b[H\x1b[2JKALVREX\n\x1b[31mERROR : Нет\x1b[0m\n\x1b[97m\x1b[0m\n");
}

TEST_F(PosixConsoleTest, WithoutEscapesOnlyTheTextGoesOut) {
  PosixConsole console(fd_, kPlainRaw);
  console.Clear();
  console.SetColor(kCyan);
  console.WriteLine("\x8D\xA5\xE2");
  EXPECT_EQ(Written(), "\x8D\xA5\xE2\n");
}

TEST(PosixConsoleFailureTest, FailedWriteStopsTheRunAsAnIoError) {
  fakes::FakeHost fake;
  // Each write to /dev/full fails with "no space left", which gives a dependable write error.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  PosixConsole console(full, kPlainUtf8);
  Host host = CurrentHost();
  // Only the console is replaced; the rest of the current host stays in use.
  host.console = &console;
  InstallHost(host);
  // The stop's own line fails as well; the run still ends, once.
  EXPECT_EQ(fakes::ExitCodeOf([&] { console.WriteLine("x"); }), 101);
  EXPECT_EQ(fakes::ExitCodeOf([&] { IoStop(2, "OpenText"); }), 101);
  ::close(full);
}

}  // namespace
}  // namespace kalvrex::platform
