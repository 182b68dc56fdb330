// What a Linux sysop's box and a stranger who sends it files can do to a
// run: one table, through the real binary and the archiver kit, both walks.
// Each row says what must hold afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Used both for received files and for the targets of links that must not change; the member
// unpacked at the end is compared with it too.
constexpr char kBytes[] = "received bytes\r\n";
// Paths are relative to the home, so ..\IN is the IN directory beside it. The scan works in
// MainBox; the saved walk sends area R50.NEWS to NEWS through the filebox line.
constexpr char kConfig[] =
    "UseAUUEcfg NO\r\nWriteFr NO\r\nMainBox ..\\IN\r\nfilebox R50.NEWS ..\\NEWS\r\n";
// The same settings with the home as MainBox, where the program's own files lie.
constexpr char kConfigAtHome[] =
    "UseAUUEcfg NO\r\nWriteFr NO\r\nMainBox ..\\HOME\r\nfilebox R50.NEWS ..\\NEWS\r\n";
// CP866 bytes of the Cyrillic name, as a header from a DOS node carries it.
constexpr char kCyrillicCp866[] = "\x80\x81\x82.TXT";
// The name as it stands on disk. The header names the same file in CP866 bytes, so the two
// spellings share no byte before the dot.
constexpr char kCyrillicUtf8[] = "АБВ.TXT";

// The Subj: text is what the files.bbs entry is expected to carry as its description, so it must
// agree with kListed.
std::string Header(const std::string& file) {
  return "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   " + file + "\r\n";
}

// Takes no directory, unlike the two-argument function of the same name, so paths in the command
// have to be absolute.
std::string Output(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The run's box: the home, the inbound IN and one echo area NEWS, under root.
struct Box {
  // Both references point into the test fixture; a Box owns nothing and must not outlive it.
  const TestHome& t;
  std::vector<int>& writers;  // descriptors held open for writing during the run
  fs::path At(const std::string& relative) const { return t.root() / relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    WriteFile(At(relative), bytes);
  }
  // A failed ASSERT returns from this helper only, not from the test, which therefore checks for
  // fatal failures once the row is arranged.
  void Fifo(const std::string& relative) const {
    ASSERT_EQ(::mkfifo(At(relative).c_str(), 0644), 0);
  }
  void Link(const std::string& relative, const std::string& target) const {
    // The target is stored as given and resolved from the link's own directory: "../outside.txt"
    // in IN means outside.txt under root().
    fs::create_symlink(target, At(relative));
  }
  // A mailer still receiving the file: open for writing while the run runs.
  void StillWriting(const std::string& relative) const {
    // Without O_CREAT the file has to exist already, so rows write it first, and without O_TRUNC
    // its bytes stay. O_CLOEXEC keeps the descriptor out of the started program, leaving the test
    // process as the only writer.
    writers.push_back(::open(At(relative).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  }
};

// Rows fill these fields by position, so a new field in the middle shifts the values after it.
// Only env has a default and may be left out.
struct Row {
  const char* what;
  std::function<void(const Box&)> arrange;
  std::vector<std::string> args;  // {"/h"} scans, {"saved.txt"} walks the saved file
  // In this table 0 also covers files that are merely waiting, 5 goes with something that cannot
  // be opened or written, 6 with a malformed header or a refused name, and 7 with a file left
  // unpacked.
  int exit_code;
  // The received file proven inside its new archive (the exact spelling the
  // entry lists), and gone; empty when none is.
  std::string packed;
  // Looked at only when packed is not empty.
  std::string archive;
  // Files that must hold afterwards the bytes they held before the run.
  std::vector<std::string> kept;
  // For a linked list this can name the link's target instead, so that the target's bytes are
  // checked.
  std::string bbs_path;              // files.bbs of the directory that matters
  std::optional<std::string> bbs;    // its bytes (CP866 shown as UTF-8); none: no such file
  std::vector<std::string> headers;  // headers that must still be there
  std::string log_line;              // a line the log must hold (UTF-8); empty: none asked
  std::map<std::string, std::string> env = {};
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }

// The name is padded to 12 columns: NEWS.RAR has 8 characters and gets 4 spaces. It has to stand
// before kRows, whose rows copy it during initialization in order of definition.
const std::string kListed = "NEWS.RAR    Weekly news\r\n";

// The name in the header and the name on disk are separate arguments, so a row can make them
// differ by padding or by encoding.
void WriteScanCase(const Box& box, const std::string& file_line, const std::string& file) {
  box.Write("IN/NEWS.HDR", Header(file_line));
  box.Write("IN/" + file, kBytes);
}

// One row a case: what the box holds, the walk, then what must hold after.
// clang-format off
const Row kRows[] = {
    {"Linux line ends in kalvrex.cfg and the header",
     [](const Box& b) {
       // Replaces the default configuration, which the test writes before it arranges the row.
       b.Write("home/kalvrex.cfg", "UseAUUEcfg NO\nWriteFr NO\nMainBox ..\\IN\n");
       b.Write("IN/NEWS.HDR", "Area:   R50.NEWS\nSubj:   Weekly news\nFile:   NEWS.TXT\n");
       b.Write("IN/NEWS.TXT", kBytes);
     },
     {"/h"}, 0, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {}, ""},
    {"a padded File: value is proven packed and goes",
     [](const Box& b) { WriteScanCase(b, "NEWS.TXT   ", "NEWS.TXT"); },
     {"/h"}, 0, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {}, ""},
    {"a CP866 name under the C locale is proven packed",
     [](const Box& b) { WriteScanCase(b, kCyrillicCp866, kCyrillicUtf8); },
     {"/h"}, 0, std::string("IN/") + kCyrillicUtf8, "IN/АБВ.RAR", {}, "IN/files.bbs",
     "АБВ.RAR     Weekly news\r\n", {}, "", {{"LANG", "C"}}},
    {"a header without a File: line does not stop the others",
     [](const Box& b) {
       // The run ends with 6 for this header even though NEWS.TXT is packed and listed: one bad
       // header marks the result without ending the scan.
       b.Write("IN/BAD.HDR", "Subj:   only a subject\r\n");
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
     },
     {"/h"}, 6, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {"IN/BAD.HDR"},
     "ERROR : файл BAD.HDR имеет неправельный формат"},
    {"a received NEWS.RAR is not NEWS.TXT's new archive",
     [](const Box& b) {
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
       // NEWS.RAR is the name NEWS.TXT would be packed under. Both files must keep their bytes,
       // and no list may appear.
       b.Write("IN/NEWS.RAR", "a stranger's archive");
     },
     {"/h"}, 7, "", "", {"IN/NEWS.TXT", "IN/NEWS.RAR"}, "IN/files.bbs", std::nullopt,
     {"IN/NEWS.HDR"}, "Файл NEWS.TXT оставлен: архив NEWS.RAR уже есть."},
    {"a file that has not arrived: its header waits",
     [](const Box& b) { b.Write("IN/NEWS.HDR", Header("NEWS.TXT")); },
     {"/h"}, 0, "", "", {}, "IN/files.bbs", std::nullopt, {"IN/NEWS.HDR"},
     "Файл NEWS.TXT не найден: NEWS.HDR оставлен."},
    {"a file still being received waits with its header",
     [](const Box& b) {
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
       // Has to follow the write above, as it opens an existing file.
       b.StillWriting("IN/NEWS.TXT");
     },
     {"/h"}, 0, "", "", {"IN/NEWS.TXT"}, "IN/files.bbs", std::nullopt, {"IN/NEWS.HDR"},
     "Файл NEWS.TXT еще принимается: NEWS.HDR оставлен."},
    {"packing fails: no entry, the header stays, exit 7",
     [](const Box& b) { WriteScanCase(b, "NEWS.TXT", "NEWS.TXT"); },
     {"/h"}, 7, "", "", {"IN/NEWS.TXT"}, "IN/files.bbs", std::nullopt, {"IN/NEWS.HDR"},
     "Файл NEWS.TXT оставлен: архив NEWS.RAR его не содержит.", {{"KALVREX_PATH", "/nonexistent"}}},
    {"an entry after a list without a final line end starts a fresh line",
     [](const Box& b) {
       // The old entry lacks its CR LF. The expected list has one added after it, so the new entry
       // does not run on in the same line.
       b.Write("IN/files.bbs", "OLD.TXT     old");
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
     },
     {"/h"}, 0, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", "OLD.TXT     old\r\n" + kListed,
     {}, ""},
    {"a received FILE_ID.DIZ is refused",
     [](const Box& b) {
       b.Write("IN/F.HDR", Header("FILE_ID.DIZ"));
       b.Write("IN/FILE_ID.DIZ", kBytes);
     },
     {"/h"}, 6, "", "", {"IN/FILE_ID.DIZ"}, "IN/files.bbs", std::nullopt, {"IN/F.HDR"},
     "ERROR : Недопустимое имя файла : FILE_ID.DIZ"},
    {"FILES.BBS is refused",
     [](const Box& b) {
       b.Write("IN/F.HDR", Header("FILES.BBS"));
       // The list on disk is in lower case and the header's name in capitals, so the refusal must
       // not depend on case.
       b.Write("IN/files.bbs", "OLD.TXT     old\r\n");
     },
     {"/h"}, 6, "", "", {"IN/files.bbs"}, "IN/files.bbs", "OLD.TXT     old\r\n", {"IN/F.HDR"},
     "ERROR : Недопустимое имя файла : FILES.BBS"},
    {"the program itself, with MainBox at the home, is refused",
     [](const Box& b) {
       // The setting says HOME while the directory is home: the row also relies on the path being
       // found regardless of case.
       b.Write("home/kalvrex.cfg", kConfigAtHome);
       b.Write("home/K.HDR", Header("KALVREX"));
     },
     {"/h"}, 6, "", "", {"home/kalvrex"}, "home/files.bbs", std::nullopt, {"home/K.HDR"},
     "ERROR : Недопустимое имя файла : KALVREX"},
    {"KALVREX.CFG is refused",
     [](const Box& b) {
       b.Write("home/kalvrex.cfg", kConfigAtHome);
       b.Write("home/K.HDR", Header("KALVREX.CFG"));
     },
     {"/h"}, 6, "", "", {"home/kalvrex.cfg"}, "home/files.bbs", std::nullopt, {"home/K.HDR"},
     "ERROR : Недопустимое имя файла : KALVREX.CFG"},
    {"a header naming another header is refused; that one is done",
     [](const Box& b) {
       // Packing NEWS.HDR as a received file would take away the header that NEWS.TXT depends on,
       // so NEWS.TXT being finished shows that it survived.
       b.Write("IN/A.HDR", Header("NEWS.HDR"));
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
     },
     {"/h"}, 6, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {"IN/A.HDR"},
     "ERROR : Недопустимое имя файла : NEWS.HDR"},
    {"a FIFO named like a header neither hangs nor stops the scan",
     [](const Box& b) {
       // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
       // a plain open would hang the run.
       b.Fifo("IN/F.HDR");
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
     },
     {"/h"}, 5, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {"IN/F.HDR"},
     "ERROR : Не могу открыть файл : F.HDR"},
    {"a header linked to /dev/zero is a header that does not open",
     [](const Box& b) {
       // Reading /dev/zero never reaches an end, so a header read to its end would never finish.
       b.Link("IN/Z.HDR", "/dev/zero");
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
     },
     {"/h"}, 5, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {"IN/Z.HDR"},
     "ERROR : Не могу открыть файл : Z.HDR"},
    {"a described FIFO is no file that has arrived",
     [](const Box& b) {
       b.Write("IN/NEWS.HDR", Header("NEWS.TXT"));
       // The FIFO is not among the kept files: the test reads those back, and reading this one
       // would block the test itself.
       b.Fifo("IN/NEWS.TXT");
     },
     {"/h"}, 0, "", "", {}, "IN/files.bbs", std::nullopt, {"IN/NEWS.HDR"},
     "Файл NEWS.TXT не найден: NEWS.HDR оставлен."},
    {"files.bbs linked outside the tree is never written through",
     [](const Box& b) {
       b.Write("outside.txt", kBytes);
       // The list to check is named as outside.txt, so the comparison is with the link's target,
       // which must still hold kBytes.
       b.Link("IN/files.bbs", "../outside.txt");
       WriteScanCase(b, "NEWS.TXT", "NEWS.TXT");
     },
     // Refused before the file is packed: the directory is left as it was.
     {"/h"}, 5, "", "", {"outside.txt", "IN/NEWS.TXT"}, "outside.txt", kBytes, {"IN/NEWS.HDR"},
     ""},
    // The saved-headers walk.
    {"saved: a file that has not arrived waits",
     [](const Box& b) { b.Write("home/saved.txt", Header("NEWS.TXT")); },
     {"saved.txt"}, 0, "", "", {"home/saved.txt"}, "NEWS/files.bbs", std::nullopt, {},
     "Файл NEWS.TXT не найден: saved.txt оставлен."},
    {"saved: a file still being received waits",
     [](const Box& b) {
       // The record's area is R50.NEWS, which the filebox line routes to NEWS, so the file and its
       // list are looked for there and not in IN.
       b.Write("home/saved.txt", Header("NEWS.TXT"));
       b.Write("NEWS/NEWS.TXT", kBytes);
       b.StillWriting("NEWS/NEWS.TXT");
     },
     {"saved.txt"}, 0, "", "", {"NEWS/NEWS.TXT"}, "NEWS/files.bbs", std::nullopt, {},
     "Файл NEWS.TXT еще принимается: saved.txt оставлен."},
    {"saved: packing fails, the entry is cut back, exit 7",
     [](const Box& b) {
       b.Write("home/saved.txt", Header("NEWS.TXT"));
       b.Write("NEWS/NEWS.TXT", kBytes);
       // With an older entry present, cutting back has to stop exactly at its end: the list must
       // equal these bytes, neither longer nor gone.
       b.Write("NEWS/files.bbs", "OLD.TXT     old\r\n");
     },
     {"saved.txt"}, 7, "", "", {"NEWS/NEWS.TXT"}, "NEWS/files.bbs", "OLD.TXT     old\r\n", {},
     "Файл NEWS.TXT оставлен: архив NEWS.RAR его не содержит.", {{"KALVREX_PATH", "/nonexistent"}}},
    {"saved: packed and listed under the archive's spelling",
     [](const Box& b) {
       // The trailing spaces in the File: value must reach neither the archive's name nor the
       // list. The saved-headers file stays after a success, unlike a header in the scan.
       b.Write("home/saved.txt", Header("NEWS.TXT   "));
       b.Write("NEWS/NEWS.TXT", kBytes);
     },
     {"saved.txt"}, 0, "NEWS/NEWS.TXT", "NEWS/NEWS.RAR", {"home/saved.txt"}, "NEWS/files.bbs",
     kListed, {}, ""},
    {"saved: KALVREX.LOG is refused",
     [](const Box& b) {
       b.Write("home/kalvrex.cfg", kConfigAtHome);
       // The first record is refused and the second must still be done, so the run ends with 6
       // although NEWS.TXT is packed. Area LOCAL has no filebox line, so its file belongs to
       // MainBox, here the home.
       b.Write("home/saved.txt", "Area:   LOCAL\r\nSubj:   x\r\nFile:   KALVREX.LOG\r\n"
                                 "Area:   R50.NEWS\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n");
       b.Write("NEWS/NEWS.TXT", kBytes);
     },
     {"saved.txt"}, 6, "NEWS/NEWS.TXT", "NEWS/NEWS.RAR", {}, "home/files.bbs", std::nullopt, {},
     "ERROR : Недопустимое имя файла : KALVREX.LOG"},
    {"saved: the saved-headers file itself is refused",
     [](const Box& b) {
       b.Write("home/kalvrex.cfg", kConfigAtHome);
       // The record names the file it stands in, spelled in capitals while the file on disk and
       // the argument are in lower case.
       b.Write("home/saved.txt", "Area:   LOCAL\r\nSubj:   x\r\nFile:   SAVED.TXT\r\n");
     },
     {"saved.txt"}, 6, "", "", {"home/saved.txt"}, "home/files.bbs", std::nullopt, {},
     "ERROR : Недопустимое имя файла : SAVED.TXT"},
    {"saved: a FIFO as the saved-headers file does not hang the run",
     [](const Box& b) { b.Fifo("home/saved.txt"); },
     {"saved.txt"}, 5, "", "", {}, "NEWS/files.bbs", std::nullopt, {},
     "ERROR : Файл saved.txt не найден."},
    {"saved: file_id.diz linked outside the tree is never written through",
     [](const Box& b) {
       b.Write("outside.txt", kBytes);
       // Nothing may be changed once the link is met: the target and NEWS.TXT keep their bytes and
       // no files.bbs is made.
       b.Link("NEWS/file_id.diz", "../outside.txt");
       b.Write("home/saved.txt", Header("NEWS.TXT"));
       b.Write("NEWS/NEWS.TXT", kBytes);
     },
     {"saved.txt"}, 5, "", "", {"outside.txt", "NEWS/NEWS.TXT"}, "NEWS/files.bbs", std::nullopt,
     {}, ""},
    {"saved: escape sequences in an area tag reach the log as ?",
     [](const Box& b) {
       // No filebox line matches this tag, so the file is taken from MainBox. Only the escape byte
       // becomes ?, and the rest of each sequence stays readable in the log line.
       b.Write("home/saved.txt",
               "Area:   \x1b[2J\x1b[32mOK\r\nSubj:   Weekly news\r\nFile:   NEWS.TXT\r\n");
       b.Write("IN/NEWS.TXT", kBytes);
     },
     {"saved.txt"}, 0, "IN/NEWS.TXT", "IN/NEWS.RAR", {}, "IN/files.bbs", kListed, {},
     "Переход в каталог эхи: \"?[2J?[32MOK\" - ..\\IN\\"},
};
// clang-format on

class HostileTest : public ::testing::TestWithParam<Row> {
 protected:
  // Runs after a failed ASSERT too, so the descriptors do not leak into later rows. A failed open
  // left -1 in the list, which is skipped.
  void TearDown() override {
    for (const int fd : writers) {
      if (fd >= 0) ::close(fd);
    }
  }
  TestHome t;
  std::vector<int> writers;
};

TEST_P(HostileTest, WhatHoldsAfterTheRun) {
  const Row& row = GetParam();
  // Fifo and Link do not create parent directories, so both must exist before the row is arranged.
  for (const char* d : {"IN", "NEWS"}) t.Dir(d);
  WriteFile(t.home() / "kalvrex.cfg", kConfig);
  const Box box{t, writers};
  row.arrange(box);
  // Stops here if a helper failed inside arrange, as the run would otherwise start on a half-built
  // box.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  std::map<std::string, std::string> before;
  for (const std::string& kept : row.kept) {
    // A kept file that is not there beforehand gets no snapshot; afterwards it only has to exist.
    if (fs::exists(box.At(kept))) before[kept] = ReadFile(box.At(kept));
  }

  std::map<std::string, std::string> env = {{"KALVREX_PATH", KALVREX_KIT_DIR}};
  // The row's values replace the defaults, which is how a row points KALVREX_PATH at a directory
  // without archivers.
  for (const auto& [k, v] : row.env) env[k] = v;
  const RunResult r = t.Run(row.args, env);

  EXPECT_EQ(r.exit_code, row.exit_code) << r.console;
  EXPECT_EQ(r.console.find('\x1b'), std::string::npos) << "no escape reaches the screen";
  if (!row.packed.empty()) {
    EXPECT_FALSE(fs::exists(box.At(row.packed))) << "proven packed, so it goes";
    ASSERT_TRUE(fs::exists(box.At(row.archive))) << "the spelling files.bbs lists";
    const fs::path archive = box.At(row.archive);
    const std::string member = fs::path(row.packed).filename().string();
    // An independent reader unpacks the member to standard output, so the content is compared and
    // not just the archive's presence. The UTF-8 locale lets it match the Cyrillic member name.
    EXPECT_EQ(Output("LANG=C.UTF-8 bsdtar -xOf '" + archive.string() + "' '" + member + "'"),
              kBytes);
  }
  for (const std::string& kept : row.kept) {
    ASSERT_TRUE(fs::exists(box.At(kept))) << kept;
    if (before.contains(kept)) {
      EXPECT_EQ(ReadFile(box.At(kept)), before[kept]) << kept;
    }
  }
  // No value means that the list must not exist at all; an empty list would fail.
  if (row.bbs) {
    EXPECT_EQ(Cp866ToUtf8ByIconv(ReadFile(box.At(row.bbs_path))), *row.bbs);
  } else {
    EXPECT_FALSE(fs::exists(box.At(row.bbs_path))) << ReadFile(box.At(row.bbs_path));
  }
  for (const std::string& header : row.headers) {
    // exists() follows a link to its target, so the link itself is asked about first.
    EXPECT_TRUE(fs::is_symlink(box.At(header)) || fs::exists(box.At(header))) << header;
  }
  if (!row.log_line.empty()) {
    const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
    // The whole line has to match: a log line with extra text around the expected words does not
    // count.
    EXPECT_NE(std::find(log.begin(), log.end(), row.log_line), log.end())
        << row.log_line << "\n"
        << Cp866ToUtf8ByIconv(ReadFile(t.home() / "kalvrex.log"));
  }
}

// Test names may hold only ASCII letters, digits and underscores, so the rest is dropped:
// "FILES.BBS is refused" becomes FILESBBSisrefused. Names must also be unique, so two rows may not
// differ by punctuation or spaces alone.
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    // isalnum is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x80 && std::isalnum(u)) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileTest, ::testing::ValuesIn(kRows), RowName);

}  // namespace
}  // namespace kalvrex::e2e
