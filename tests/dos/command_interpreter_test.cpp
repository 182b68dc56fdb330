/*
 * Feeds command lines to the built-in interpreter and checks what came of them, mostly on a real
 * directory tree. MakeRecorder puts a program in place that writes down its arguments, standard
 * streams and directory when started; ReadRecord gives that back, or nothing if no child ran. A
 * record stays until a later child replaces it or the test removes it, so a test that wants to see
 * that nothing ran must begin without one. The built-in copy starts no child and is judged by the
 * files it leaves, and the last test runs it on an in-memory disk.
 */
#include <filesystem>

#include "dos/command_interpreter.h"
#include "real_host_fixture.h"
#include "support/child_recorder.h"
#include "support/fake_host.h"

namespace kalvrex::fakes {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

class InterpreterTest : public RealHostTest {
 protected:
  // The arguments the recorder got after its own name; nothing if none ran.
  std::optional<Words> RecordedWords() {
    // The first word is the path the program was started by; RecordedProgram gives that one.
    const auto record = ReadRecord(record_);
    if (!record) return std::nullopt;
    return Words(record->argv.begin() + 1, record->argv.end());
  }
  // Reads the record without a check, so it may be called only after a command that must have
  // started a child.
  std::string RecordedProgram() { return ReadRecord(record_)->argv.at(0); }
};

TEST_F(InterpreterTest, SplitsTheCommandIntoWordsAtRunsOfBlanks) {
  MakeRecorder(kit_, "rec");
  const auto outcome = Interpret("   /c   rec  x   -o+  NEWS.RAR file_id.diz   ");
  EXPECT_EQ(outcome.start_error, 0);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(RecordedWords(), (Words{"x", "-o+", "NEWS.RAR", "file_id.diz"}));
}

TEST_F(InterpreterTest, NoCharacterButTheBlankHasAMeaning) {
  MakeRecorder(kit_, "rec");
  fs::create_directories(path_dir_);
  fs::create_symlink("/usr/bin/touch", path_dir_ + "/touch");
  // The words come through with quotes, $HOME and *.* as typed: quotes do not join "q r" into one
  // word, and no variable or pattern is expanded.
  Interpret("/c rec a;touch x | y & $HOME \"q r\" <in 2>err `id` *.*");
  EXPECT_EQ(RecordedWords(), (Words{"a;touch", "x", "|", "y", "&", "$HOME", "\"q", "r\"", "<in",
                                    "2>err", "`id`", "*.*"}));
  // A shell would have run touch: here "a;touch" is just a name that is not found.
  fs::remove(record_);
  EXPECT_NE(Interpret("/c a;touch x").exit_code, 0);
  Interpret("/c rec a|touch y");
  // "x" would come from a command after the semicolon, "y" from one after the bar, and "err" from
  // the 2>err of the first command.
  EXPECT_FALSE(Exists("x"));
  EXPECT_FALSE(Exists("y"));
  EXPECT_FALSE(Exists("err"));
}

TEST_F(InterpreterTest, NulWordSendsTheChildsOutputToTheNullDevice) {
  MakeRecorder(kit_, "rec");
  // The redirection stands in the middle on purpose: it is taken out of the words, and "b" after
  // it still arrives.
  Interpret("/c rec a >NUL b");
  EXPECT_EQ(RecordedWords(), (Words{"a", "b"}));
  EXPECT_EQ(ReadRecord(record_)->stdout_target, "/dev/null");
  Interpret("/c rec a b");
  // Without the word the child inherits the standard output of the test, which is the file
  // root_/stdout.
  EXPECT_EQ(ReadRecord(record_)->stdout_target, root_ + "/stdout");
  // Only the word as a whole is the redirection.
  Interpret("/c rec >nul.txt a>nul");
  EXPECT_EQ(RecordedWords(), (Words{">nul.txt", "a>nul"}));
  EXPECT_EQ(ReadRecord(record_)->stdout_target, root_ + "/stdout");
}

TEST_F(InterpreterTest, ChildStandardInputIsTheNullDevice) {
  MakeRecorder(kit_, "rec");
  Interpret("/c rec");
  EXPECT_EQ(ReadRecord(record_)->stdin_target, "/dev/null");
  EXPECT_EQ(ReadRecord(record_)->cwd, root_);
}

TEST_F(InterpreterTest, WordsReachTheProgramInUtf8) {
  MakeRecorder(kit_, "rec");
  // The dot ends the last hex escape of the name, so ".TXT" stays plain text. 0xC4 is a
  // line-drawing character, which shows that the conversion covers more than letters.
  Interpret("/c rec \x8F\xE0\xA8\xA2\xA5\xE2.TXT \xC4");
  EXPECT_EQ(RecordedWords(), (Words{"Привет.TXT", "─"}));
}

TEST_F(InterpreterTest, ExitCodeIsThePrograms) {
  MakeRecorder(kit_, "rec");
  // The recorder will exit with 9 when it is next started.
  ArmRecorder(record_, "9");
  EXPECT_EQ(Interpret("/c rec").exit_code, 9);
}

TEST_F(InterpreterTest, TextWithoutSlashCRunsNothing) {
  MakeRecorder(kit_, "rec");
  for (const char* text : {"rec a", "", "   ", "/k rec", "-c rec", "c rec"}) {
    const auto outcome = Interpret(text);
    // A refused text is not a start error: the interpreter counts as started, and its exit code
    // tells of the failure.
    EXPECT_EQ(outcome.start_error, 0) << text;
    EXPECT_NE(outcome.exit_code, 0) << text;
  }
  EXPECT_FALSE(ReadRecord(record_));
  // The counter-check: the same recorder does run once the switch is right, so the missing record
  // above was not due to a broken recorder.
  EXPECT_EQ(Interpret(" /C rec").exit_code, 0);
  EXPECT_TRUE(ReadRecord(record_));
}

TEST_F(InterpreterTest, SlashCAloneDoesNothing) {
  // Once >nul is taken out no word is left to run, and that counts as success, unlike a text
  // without /c.
  EXPECT_EQ(Interpret(" /c   >nul").exit_code, 0);
  EXPECT_FALSE(ReadRecord(record_));
}

TEST_F(InterpreterTest, MissingProgramRunsNothing) {
  MakeRecorder(kit_, "rec");
  const auto outcome = Interpret("/c rar x NEWS.RAR file_id.diz >nul");
  EXPECT_EQ(outcome.start_error, 0);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_FALSE(ReadRecord(record_));
}

TEST_F(InterpreterTest, KitComesBeforePathAndNamesMatchCaseBlind) {
  const std::string in_kit = MakeRecorder(kit_, "rar");
  const std::string on_path = MakeRecorder(path_dir_, "rar");
  MakeRecorder(path_dir_, "ha");
  Interpret("/c RAR x");
  EXPECT_EQ(RecordedProgram(), in_kit);
  Interpret("/c Ha e");
  EXPECT_EQ(RecordedProgram(), path_dir_ + "/ha");
  // With the kit gone the same name is found on PATH, so a missing kit directory does not end the
  // search.
  fs::remove_all(kit_);
  Interpret("/c rar x");
  EXPECT_EQ(RecordedProgram(), on_path);
}

// A directory or a file without the execute bit does not end the search either; it goes on to the
// next place, here down to the second PATH entry.
TEST_F(InterpreterTest, LookupSkipsWhatIsNoProgram) {
  fs::create_directories(kit_ + "/rar");                // a directory of that name
  WriteWholeFile(path_dir_ + "/rar", "not a program");  // no execute bit
  const std::string other = root_ + "/other";
  const std::string rar = MakeRecorder(other, "rar");
  env_.Set("PATH", path_dir_ + ":" + other);
  Interpret("/c rar x");
  EXPECT_EQ(RecordedProgram(), rar);
}

TEST_F(InterpreterTest, KalvrexPathReplacesTheWholeSearchList) {
  MakeRecorder(kit_, "rar");
  MakeRecorder(path_dir_, "rar");
  const std::string mine = MakeRecorder(root_ + "/mine", "rar");
  // The first entry does not exist and is passed over; the second one holds the program.
  env_.Set("KALVREX_PATH", root_ + "/none:" + root_ + "/mine");
  Interpret("/c rar x");
  EXPECT_EQ(RecordedProgram(), mine);
  // The kit and PATH are not searched once the sysop's list is set.
  fs::remove(record_);
  env_.Set("KALVREX_PATH", root_ + "/none");
  EXPECT_NE(Interpret("/c rar x").exit_code, 0);
  EXPECT_FALSE(ReadRecord(record_));
}

TEST_F(InterpreterTest, EmptyPathEntryDoesNotMeanTheCurrentDirectory) {
  MakeRecorder(root_, "rar");  // a program among the received files
  // Empty entries stand at both ends of the list. A POSIX shell would read them as the current
  // directory, here root_, and run the rar that lies there.
  env_.Set("PATH", ":" + path_dir_ + ":");
  EXPECT_NE(Interpret("/c rar x").exit_code, 0);
  EXPECT_FALSE(ReadRecord(record_));
}

TEST_F(InterpreterTest, ProgramNamedWithADirectoryRunsFromThere) {
  const std::string tool = MakeRecorder(root_ + "/util", "rar");
  // The directory and the file name are both matched case-blind: /UTIL/RAR finds /util/rar.
  Interpret("/c " + root_ + "/UTIL/RAR x");
  EXPECT_EQ(RecordedProgram(), tool);
}

TEST_F(InterpreterTest, CopyReplacesTheTargetAndReusesItsEntryCaseBlind) {
  WriteWholeFile(root_ + "/home.diz", std::string("new\r\n\x1A tail", 11));
  fs::create_directories(root_ + "/echo");
  // The old text is longer than the 11 new bytes, so a copy that did not cut the target would
  // leave its tail behind.
  WriteWholeFile(root_ + "/echo/File_Id.Diz", "an older and longer description");
  const auto outcome =
      Interpret("/c COPY " + root_ + "/HOME.DIZ " + root_ + "/ECHO/FILE_ID.DIZ >nul");
  EXPECT_EQ(outcome.start_error, 0);
  EXPECT_EQ(outcome.exit_code, 0);
  // A binary copy: the Ctrl-Z and what follows it come along.
  EXPECT_EQ(ReadWholeFile(root_ + "/echo/File_Id.Diz"), std::string("new\r\n\x1A tail", 11));
  // Still one entry: a copy that took the name as typed would have made FILE_ID.DIZ beside
  // File_Id.Diz.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ + "/echo"), fs::directory_iterator()), 1);
}

TEST_F(InterpreterTest, CopyMakesANewTargetWithRelativeNames) {
  WriteWholeFile(root_ + "/file_id.diz", "description");
  fs::create_directories(root_ + "/echo");
  // Relative names start from the current directory, root_, and a backslash separates directories
  // just as a slash does.
  EXPECT_EQ(Interpret("/c copy file_id.diz echo\\file_id.diz").exit_code, 0);
  EXPECT_EQ(ReadWholeFile(root_ + "/echo/file_id.diz"), "description");
}

// Every case must fail before the target is touched. Copying onto itself is the sharpest one: the
// two spellings name one file, and opening it for writing first would empty it before it was read.
TEST_F(InterpreterTest, FailedCopyGivesNonZeroAndLeavesTheTarget) {
  fs::create_directories(root_ + "/echo");
  WriteWholeFile(root_ + "/echo/file_id.diz", "kept");
  struct Case {
    const char* name;
    std::string command;
  } cases[] = {
      {"missing source", "/c copy nothere.diz echo/file_id.diz"},
      {"missing target directory", "/c copy echo/file_id.diz nodir/file_id.diz"},
      {"onto itself", "/c copy echo/file_id.diz ECHO/FILE_ID.DIZ"},
      {"source is a directory", "/c copy echo echo/file_id.diz"},
      {"one operand", "/c copy echo/file_id.diz"},
      {"three operands", "/c copy echo/file_id.diz a b"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(Interpret(c.command).exit_code, 0) << c.name;
    EXPECT_EQ(ReadWholeFile(root_ + "/echo/file_id.diz"), "kept") << c.name;
  }
  EXPECT_FALSE(Exists("nodir"));
}

// The copy runs inside the interpreter, with no child whose output could be redirected, so >nul
// has to silence its own messages as well.
TEST_F(InterpreterTest, CopyMessagesFollowTheNulWord) {
  Interpret("/c copy nothere.diz x.diz");
  EXPECT_NE(CaughtStdout(), "");
  Interpret("/c copy nothere.diz x.diz >nul");
  EXPECT_EQ(CaughtStdout(), "");
}

TEST_F(InterpreterTest, CopyIsBuiltInEvenWithACopyProgramAround) {
  MakeRecorder(kit_, "copy");
  WriteWholeFile(root_ + "/a", "bytes");
  // The built-in is chosen before any lookup, in any case of letters, so the recorder in the kit
  // is never started.
  EXPECT_EQ(Interpret("/c Copy a b").exit_code, 0);
  EXPECT_EQ(ReadWholeFile(root_ + "/b"), "bytes");
  EXPECT_FALSE(ReadRecord(record_));
}

// The copy goes through the installed file system, so it works over the fake.
TEST(InterpreterCopyOnFakeDiskTest, CopiesAndReportsAFailedWrite) {
  fakes::FakeHost host;
  host.files.AddFile("/home/file_id.diz", "description");
  host.files.AddFile("/echo/FILE_ID.DIZ", "old");
  EXPECT_EQ(
      dos::RunBuiltInInterpreter("/c copy /home/file_id.diz /echo/file_id.diz >nul").exit_code, 0);
  EXPECT_EQ(host.files.Contents("/echo/FILE_ID.DIZ"), "description");
  // The existing entry was reused under its own spelling; no second name appeared.
  EXPECT_EQ(host.files.Names("/echo"), (std::vector<std::string>{"FILE_ID.DIZ"}));

  host.files.FailWritesFrom(1, 101);
  EXPECT_NE(dos::RunBuiltInInterpreter("/c copy /home/file_id.diz /echo/new.diz >nul").exit_code,
            0);
  // A failed write must not leak a handle: source and target are both closed on the way out.
  EXPECT_EQ(host.files.open_files(), 0u);
}

}  // namespace
}  // namespace kalvrex::fakes
