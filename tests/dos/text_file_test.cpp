/*
 * Checks how DOS text files are read, written and appended to, for the most part on a fake host
 * whose file contents are compared byte for byte. Reading cases go through ReadAll, which loops on
 * AtEnd and ReadLine as a caller would; tables hold the cases for line ends and for appending.
 * Other tests cover the 64 KiB read-ahead, text kept in memory, and the errors of a file that is
 * missing, refused or open the wrong way. The last test runs the same calls over a real temporary
 * directory, so it must put back the installed host and the current directory itself.
 */
#include "dos/text_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "dos/dos_path.h"
#include "platform/dos_error.h"
#include "platform/posix_file_system.h"
#include "support/fake_host.h"

namespace kalvrex::dos {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class TextFileTest : public ::testing::Test {
 protected:
  // With /box current, a bare DOS name such as IN.TXT is looked up there and finds the lower-case
  // in.txt.
  TextFileTest() {
    host.files.AddDir("/box");
    host.files.ChangeDir("/box");
  }

  // Every line a reader sees, reading while the DOS Eof says there is more.
  std::vector<std::string> ReadAll(std::string_view bytes, std::size_t capacity = 255) {
    host.files.AddFile("/box/in.txt", bytes);
    dos::TextFile file;
    EXPECT_EQ(dos::OpenText("IN.TXT", &file), 0);
    std::vector<std::string> lines;
    int error = 0;
    // AtEnd also answers true on a failure, so the loop always gets out of one; the error is
    // checked after it to tell a failed read from a real end.
    while (!dos::AtEnd(file, &error)) {
      std::string line;
      EXPECT_EQ(dos::ReadLine(file, &line, capacity), 0);
      lines.push_back(line);
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(dos::CloseText(file), 0);
    return lines;
  }

  fakes::FakeHost host;
};

struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t capacity;
  std::vector<std::string> lines;
};

// GoogleTest finds this by argument type and prints the case's name in a failure, not a dump of
// the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

using namespace std::string_literals;

// Capacity is the most bytes kept of one line; what is over it is dropped up to the line end and
// does not become the next line, so "abcdef\nxy\n" at 3 gives "abc" and "xy". Only CR followed by
// LF counts as one end: in "one\n\rtwo" the LF ends "one" and the CR then ends an empty line.
// Ctrl-Z ends the file wherever it stands. The s suffix keeps the bytes after a NUL, which a plain
// literal would lose on conversion to std::string.
const LineCase kLineCases[] = {
    {"cr_lf", "one\r\ntwo\r\n", 255, {"one", "two"}},
    {"cr_only", "one\rtwo\r", 255, {"one", "two"}},
    // A bare LF ends a line, as Linux editors write them.
    {"lf_only", "one\ntwo\n", 255, {"one", "two"}},
    {"lf_before_cr", "one\n\rtwo", 255, {"one", "", "two"}},
    {"mixed_ends", "a\r\nb\nc\rd", 255, {"a", "b", "c", "d"}},
    {"lf_lf_is_an_empty_line", "a\n\nb", 255, {"a", "", "b"}},
    {"long_lf_line_cut", "abcdef\nxy\n", 3, {"abc", "xy"}},
    {"cr_cr_lf", "one\r\r\ntwo", 255, {"one", "", "two"}},
    {"no_final_line_end", "one\r\nlast", 255, {"one", "last"}},
    {"empty_file", "", 255, {}},
    {"final_cr_alone", "one\r", 255, {"one"}},
    {"empty_lines", "\r\n\r\n", 255, {"", ""}},
    {"ctrl_z_mid_line", "one\r\ntw\x1Ao\r\nthree\r\n", 255, {"one", "tw"}},
    {"ctrl_z_at_line_start", "one\r\n\x1Atwo\r\n", 255, {"one"}},
    {"ctrl_z_after_cr", "one\r\x1A\n", 255, {"one"}},
    {"nul_and_8_bit_bytes", "a\0b\x80\xff\x1b\r\nc"s, 255, {"a\0b\x80\xff\x1b"s, "c"}},
    {"long_line_cut", "abcdef\r\nxy\r\n", 3, {"abc", "xy"}},
    {"cut_at_the_end", "abcdef", 3, {"abc"}},
    {"capacity_zero", "abc\r\nd", 0, {"", ""}},
};

class LineTable : public TextFileTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTable, ReadsByTheDosRules) {
  const LineCase& c = GetParam();
  EXPECT_THAT(ReadAll(c.bytes, c.capacity), ElementsAreArray(c.lines));
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, LineTable, ::testing::ValuesIn(kLineCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The bytes one short read took are the file's; kept, they read as the
// file reads. A file longer than one read is not kept.
TEST_F(TextFileTest, BytesOfOneShortReadAreKeptAndReadAgainAsTheFile) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    host.files.AddFile("/box/in.txt", c.bytes);
    dos::TextFile file;
    ASSERT_EQ(dos::OpenText("IN.TXT", &file), 0);
    EXPECT_FALSE(dos::WholeText(file)) << "nothing read yet";
    std::string first;
    // A capacity of 1 shows that what is kept is all the bytes read, not the part of the line
    // handed back.
    ASSERT_EQ(dos::ReadLine(file, &first, 1), 0);
    const std::optional<std::string> kept = dos::WholeText(file);
    ASSERT_EQ(dos::CloseText(file), 0);
    // This asks whether there is a value, not whether it has bytes: the empty file must give a
    // kept text of length zero.
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, c.bytes);
    dos::OpenMemoryText(*kept, &file);
    std::vector<std::string> lines;
    while (!dos::AtEnd(file)) {
      std::string line;
      ASSERT_EQ(dos::ReadLine(file, &line, c.capacity), 0);
      lines.push_back(line);
    }
    EXPECT_THAT(lines, ElementsAreArray(ReadAll(c.bytes, c.capacity)));
  }
  // 65536 bytes and a CR LF make 65538, two more than one read takes, so the first read cannot
  // hold the whole file.
  host.files.AddFile("/box/in.txt", std::string(64 * 1024, 'x') + "\r\n");
  dos::TextFile file;
  ASSERT_EQ(dos::OpenText("IN.TXT", &file), 0);
  std::string line;
  ASSERT_EQ(dos::ReadLine(file, &line, 10), 0);
  EXPECT_FALSE(dos::WholeText(file));
  ASSERT_EQ(dos::CloseText(file), 0);
}

TEST_F(TextFileTest, LineEndSplitAcrossReadAhead) {
  // The reader buffers 64 KiB at a time: put the CR last in one buffer
  // and its LF first in the next, then a Ctrl-Z on the next boundary.
  const std::size_t chunk = 64 * 1024;
  // The x's fill offsets 0 to 65534, the CR is at 65535 and the LF at 65536. A reader that forgot
  // the CR when it refilled its buffer would take that LF for an empty line and return three
  // lines.
  std::string bytes(chunk - 1, 'x');
  bytes += "\r\n";
  bytes += std::string(chunk - 1 - 4, 'y') + "\r\n";
  bytes += "\x1Atail";
  // The capacity of 131072 is above both line lengths, so a wrong length here comes from the
  // buffering and not from a cut.
  const auto lines = ReadAll(bytes, 2 * chunk);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(chunk - 1, 'x'));
  EXPECT_EQ(lines[1], std::string(chunk - 5, 'y'));
}

TEST_F(TextFileTest, TenMegabyteLineIsCutAndSkipped) {
  // The line spans 160 reads of 64 KiB. The reader must keep the first 80 bytes and go on skipping
  // through the later buffers to the CR LF, or "next" would not be the second line.
  std::string bytes(10 * 1024 * 1024, 'z');
  bytes += "\r\nnext\r\n";
  EXPECT_THAT(ReadAll(bytes, 80), ElementsAre(std::string(80, 'z'), "next"));
}

TEST_F(TextFileTest, ReadingOnAtTheEndGivesEmptyLines) {
  // The literal is in two parts because a hex escape takes every hex digit after it, and the "a"
  // of "after" is one.
  host.files.AddFile("/box/in.txt",
                     "only\x1A"
                     "after");
  dos::TextFile file;
  ASSERT_EQ(dos::OpenText("in.txt", &file), 0);
  std::string line;
  EXPECT_EQ(dos::ReadLine(file, &line, 255), 0);
  EXPECT_EQ(line, "only");
  EXPECT_TRUE(dos::AtEnd(file));
  // A value left from before shows that a read at the end clears the string and still reports
  // success.
  line = "stale";
  EXPECT_EQ(dos::ReadLine(file, &line, 255), 0);
  EXPECT_EQ(line, "");
  dos::CloseText(file);
}

TEST_F(TextFileTest, ReadFromAFileNotOpenForInput) {
  dos::TextFile file;
  std::string line;
  EXPECT_EQ(dos::ReadLine(file, &line, 255), platform::kDosNotOpenForInput);
  ASSERT_EQ(dos::CreateText("OUT.TXT", &file), 0);
  EXPECT_EQ(dos::ReadLine(file, &line, 255), platform::kDosNotOpenForInput);
  int error = 0;
  // True on an error matters to loops of the form "while not AtEnd": with false they would never
  // stop on a file that cannot be read.
  EXPECT_TRUE(dos::AtEnd(file, &error));
  EXPECT_EQ(error, platform::kDosNotOpenForInput);
  dos::CloseText(file);
}

TEST_F(TextFileTest, OpenFailuresLeaveTheFileClosed) {
  host.files.AddFile("/box/locked.txt", "x");
  host.files.SetReadOnly("/box/locked.txt", true);
  host.files.AddDir("/box/sub");
  // The three open calls share one signature, so one table can drive them all through a function
  // pointer.
  struct {
    const char* what;
    int (*open)(std::string_view, TextFile*);
    const char* name;
    int error;
  } const cases[] = {
      {"read_missing", dos::OpenText, "NONE.TXT", platform::kDosFileNotFound},
      {"append_missing", dos::AppendText, "NONE.TXT", platform::kDosFileNotFound},
      {"create_in_missing_dir", dos::CreateText, "NONE\\X.TXT", platform::kDosPathNotFound},
      {"create_read_only", dos::CreateText, "LOCKED.TXT", platform::kDosAccessDenied},
      {"append_read_only", dos::AppendText, "LOCKED.TXT", platform::kDosAccessDenied},
      {"read_a_directory", dos::OpenText, "SUB", platform::kDosAccessDenied},
      {"create_a_directory", dos::CreateText, "SUB", platform::kDosAccessDenied},
  };
  for (const auto& c : cases) {
    dos::TextFile file;
    EXPECT_EQ(c.open(c.name, &file), c.error) << c.what;
    EXPECT_EQ(file.handle, platform::kNoFile) << c.what;
  }
  // A refused create or append must not have emptied the file first, nor left a handle open in the
  // host.
  EXPECT_EQ(host.files.Contents("/box/locked.txt"), "x");
  EXPECT_EQ(host.files.open_files(), 0u);
}

TEST_F(TextFileTest, WritesCrLfAndReusesTheExistingName) {
  host.files.AddFile("/box/files.bbs", "old contents\r\n");
  dos::TextFile file;
  ASSERT_EQ(dos::CreateText("FILES.BBS", &file), 0);
  EXPECT_EQ(dos::WriteLine(file, "first"), 0);
  // WriteText adds no line end, so the file stops right after "no end".
  EXPECT_EQ(dos::WriteText(file, "no end"), 0);
  EXPECT_EQ(dos::CloseText(file), 0);
  EXPECT_EQ(host.files.Contents("/box/files.bbs"), "first\r\nno end");
  EXPECT_FALSE(host.files.Exists("/box/FILES.BBS"));
}

TEST_F(TextFileTest, WriteToAFileOpenForInput) {
  host.files.AddFile("/box/in.txt", "x");
  dos::TextFile file;
  ASSERT_EQ(dos::OpenText("IN.TXT", &file), 0);
  EXPECT_EQ(dos::WriteLine(file, "y"), platform::kDosNotOpenForOutput);
  dos::CloseText(file);
  EXPECT_EQ(host.files.Contents("/box/in.txt"), "x");
}

TEST_F(TextFileTest, EachLineIsOneWriteSoAFailedWriteIsOneLine) {
  dos::TextFile file;
  ASSERT_EQ(dos::CreateText("LOG.TXT", &file), 0);
  // If the text and its CR LF were two writes, the second write would be the end of "one". As each
  // line is one write, "two" is lost whole, and the failure does not stick: "three" still goes
  // out.
  host.files.FailNthWrite(2, platform::kDosDiskWrite);
  EXPECT_EQ(dos::WriteLine(file, "one"), 0);
  EXPECT_EQ(dos::WriteLine(file, "two"), platform::kDosDiskWrite);
  EXPECT_EQ(dos::WriteLine(file, "three"), 0);
  dos::CloseText(file);
  EXPECT_EQ(host.files.Contents("/box/LOG.TXT"), "one\r\nthree\r\n");
}

struct AppendCase {
  const char* name;
  std::string before;
  std::string after;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

// Longer than the 128-byte tail, and defined before the table because the table's strings are
// built from it.
const std::string k200(200, '.');

// Appending starts at the first Ctrl-Z within the last 128 bytes, or at the end if there is none.
// With 72 dots, the mark and 127 dots the file has 200 bytes and the mark is at offset 72, the
// first byte of the tail, so the file is cut there. One place earlier, at 71, it is outside the
// tail and stays as data.
const AppendCase kAppendCases[] = {
    {"no_ctrl_z", "a\r\n", "a\r\nadd\r\n"},
    {"closing_ctrl_z", "a\r\n\x1A", "a\r\nadd\r\n"},
    {"empty_file", "", "add\r\n"},
    {"first_ctrl_z_of_the_tail",
     "a\x1A"
     "b\x1A"
     "c",
     "aadd\r\n"},
    // Only the last 128 bytes are looked at: an earlier mark stays.
    {"ctrl_z_before_the_tail", "\x1A" + k200, "\x1A" + k200 + "add\r\n"},
    {"ctrl_z_128_from_the_end", std::string(72, '.') + "\x1A" + std::string(127, '.'),
     std::string(72, '.') + "add\r\n"},
    {"ctrl_z_129_from_the_end", std::string(71, '.') + "\x1A" + std::string(128, '.'),
     std::string(71, '.') + "\x1A" + std::string(128, '.') + "add\r\n"},
    {"long_ending_a_line", k200 + "\r\n", k200 + "\r\nadd\r\n"},
    {"long_without_a_line_end", k200, k200 + "add\r\n"},
    {"ctrl_z_after_a_line_end", "a\r\n\x1A" + std::string(100, '.'), "a\r\nadd\r\n"},
};

class AppendTable : public TextFileTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendTable, CutsAtAClosingCtrlZ) {
  const AppendCase& c = GetParam();
  host.files.AddFile("/box/files.bbs", c.before);
  dos::TextFile file;
  ASSERT_EQ(dos::AppendText("FILES.BBS", &file), 0);
  // What the open saw of the end is what a look at the file finds.
  std::uint64_t length = 0;
  bool line_start = false;
  ASSERT_EQ(dos::AppendPoint(file, &length, &line_start), 0);
  // The copy refers to the same open file, so only the original is closed. Clearing append_at
  // takes away what the open remembered and makes the second call look for itself.
  dos::TextFile looked = file;
  looked.append_at.reset();
  std::uint64_t looked_length = 0;
  bool looked_line_start = false;
  ASSERT_EQ(dos::AppendPoint(looked, &looked_length, &looked_line_start), 0);
  EXPECT_EQ(length, looked_length);
  EXPECT_EQ(line_start, looked_line_start);
  // 5 is the size of "add\r\n". For "a\r\n\x1A" the result has 8 bytes, so the append point is 3,
  // already without the mark.
  EXPECT_EQ(length, c.after.size() - 5);
  EXPECT_EQ(dos::WriteLine(file, "add"), 0);
  EXPECT_EQ(dos::CloseText(file), 0);
  EXPECT_EQ(host.files.Contents("/box/files.bbs"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Append, AppendTable, ::testing::ValuesIn(kAppendCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The same rules over the real disk: names found case-blind through the
// host's own listing, a CP866 name stored as UTF-8, lines read back.
TEST(TextFileOnHost, DosNamesAndLinesOverTheRealDisk) {
  std::string root = std::filesystem::temp_directory_path().string() + "/kalvrex-text-XXXXXX";
  // mkdtemp writes the chosen name over the X's in root itself, so the paths below must be built
  // after it.
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::create_directories(root + "/Fido/In");
  // The stream is a temporary: it is closed, and its bytes written out, at the end of this
  // statement, before the file is opened for reading.
  std::ofstream(root + "/Fido/In/News.Hdr", std::ios::binary) << "Area: X\r\nFile: a.zip\x1A";
  platform::PosixFileSystem files;
  fakes::FakeEnvironment env;
  // Drive C: stands for ROOT/Fido, so c:\IN\NEWS.HDR must be matched to Fido/In/News.Hdr, whose
  // case differs.
  env.Set("KALVREX_DRIVE_C", root + "/Fido");
  const platform::Host previous = platform::CurrentHost();
  platform::InstallHost({&files, nullptr, nullptr, nullptr, &env});

  dos::TextFile file;
  ASSERT_EQ(dos::OpenText("c:\\IN\\NEWS.HDR", &file), 0);
  std::string line;
  EXPECT_EQ(dos::ReadLine(file, &line, 255), 0);
  EXPECT_EQ(line, "Area: X");
  EXPECT_EQ(dos::ReadLine(file, &line, 255), 0);
  EXPECT_EQ(line, "File: a.zip");
  EXPECT_TRUE(dos::AtEnd(file));
  EXPECT_EQ(dos::CloseText(file), 0);
  EXPECT_EQ(dos::ChangeDosDir("C:\\IN"), 0);
  ASSERT_EQ(dos::CreateText(*common::Utf8ToCp866("Опись.TXT"), &file), 0);
  EXPECT_EQ(dos::WriteLine(file, "x"), 0);
  EXPECT_EQ(dos::CloseText(file), 0);
  // Looked up before the tree is removed, but judged only after the clean-up.
  const bool stored_as_utf8 = std::filesystem::exists(root + "/Fido/In/Опись.TXT");

  // The installed host points at the local files and env, so the earlier one must be back before
  // they go out of scope.
  platform::InstallHost(previous);
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(root);
  EXPECT_TRUE(stored_as_utf8);
}

}  // namespace
}  // namespace kalvrex::dos
