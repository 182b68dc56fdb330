/*
 * Starts programs through runner_.Run and checks the start error, exit code and time limit it
 * reports, along with what the child received. The test binary plays the child itself: when
 * KALVREX_RECORD is set, an initializer writes the record and ends the process before main, so no
 * test runs in it. A program named COMMAND.COM goes to the built-in interpreter, which splits the
 * text into words; any other is started as a host program with the text as one argument. Several
 * tests go both ways, since the two must treat a child alike.
 */
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/posix_environment.h"
#include "real_host_fixture.h"
#include "support/child_recorder.h"

namespace kalvrex::fakes {
namespace {

// Gives an empty string when the link cannot be read, so the record keeps its number of lines.
std::string LinkTarget(const char* link) {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink(link, ec);
  return ec ? std::string() : target.string();
}

// Runs before main when this binary is started as a recorded child.
const bool kStartedAsRecorder = [] {
  const char* file = std::getenv("KALVREX_RECORD");
  // An ordinary test run: go on to main.
  if (file == nullptr) return false;
  // The kernel keeps the arguments here with a NUL after each, so blanks, quotes and empty
  // arguments can be told apart when the record is read.
  WriteWholeFile(file, ReadWholeFile("/proc/self/cmdline"));
  // One line each, in a fixed order: standard input, standard output, current directory,
  // executable, SIGPIPE. std::signal returns the previous handling, which is how the inherited one
  // is learned; an ignored signal stays ignored across exec.
  WriteWholeFile(std::string(file) + ".fds",
                 LinkTarget("/proc/self/fd/0") + "\n" + LinkTarget("/proc/self/fd/1") + "\n" +
                     std::filesystem::current_path().string() + "\n" +
                     platform::PosixEnvironment().ExecutablePath() + "\n" +
                     (std::signal(SIGPIPE, SIG_DFL) == SIG_IGN ? "ignored" : "default") + "\n");
  const char* exit = std::getenv("KALVREX_RECORD_EXIT");
  // Raised only after the record is written, so a child killed by its signal still leaves one.
  if (exit != nullptr && std::string(exit) == "kill") std::raise(SIGTERM);
  // _Exit ends the process at once, without destructors or exit handlers, and so main is never
  // reached.
  std::_Exit(exit ? std::atoi(exit) : 0);
}();

using CommandRunnerTest = RealHostTest;

// The part after the last slash, backslash or colon must match as a whole: XCOMMAND.COM only ends
// in the name, and a trailing backslash leaves that part empty.
TEST(IsBuiltInInterpreterTest, NamesCommandComInAnyCaseAndDirectory) {
  struct Case {
    const char* program;
    bool built_in;
  } cases[] = {
      {"COMMAND.COM", true},
      {"command.com", true},
      {"C:\\DOS\\COMMAND.COM", true},
      {"/usr/local/bin/Command.Com", true},
      {"D:command.com", true},
      {"C:\\DOS/COMMAND.COM", true},
      {"COMMAND.EXE", false},
      {"XCOMMAND.COM", false},
      {"COMMAND.COM\\", false},
      {"", false},
      {"/bin/sh", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dos::IsBuiltInInterpreter(c.program), c.built_in) << c.program;
  }
}

TEST_F(CommandRunnerTest, EmptyProgramFailsToStartWithFileNotFound) {
  const auto outcome = runner_.Run("", " /c rar x A.RAR file_id.diz >nul");
  // 2 is the DOS code for a file not found. An empty name does not fall back to the built-in
  // interpreter, although the text would suit it.
  EXPECT_EQ(outcome.start_error, 2);
  EXPECT_FALSE(ReadRecord(record_));
}

TEST_F(CommandRunnerTest, HostProgramGetsItsNameAndTheWholeTextAsOneArgument) {
  const std::string comspec = MakeRecorder(root_ + "/sys", "mycmd");
  // Blanks, quotes, shell characters and CP866 bytes arrive untouched.
  const std::string text = "  /c rar x -o+ \"A B\" $HOME;|&<x \x8F\xE0\xA8\xA2\xA5\xE2 >nul ";
  const auto outcome = runner_.Run(comspec, text);
  ASSERT_EQ(outcome.start_error, 0);
  EXPECT_EQ(outcome.exit_code, 0);
  const auto record = ReadRecord(record_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->argv, (std::vector<std::string>{comspec, text}));
  EXPECT_EQ(record->stdin_target, "/dev/null");
  EXPECT_EQ(record->cwd, root_);
}

// Started as COMSPEC or by the built-in interpreter, the outcome tells the
// caller that the limit ended it, and after how many seconds.
TEST_F(CommandRunnerTest, AChildThatHangsIsEndedAfterTheTimeLimit) {
  const std::string hang = kit_ + "/hang";
  std::filesystem::create_directories(kit_);
  // exec puts sleep in the place of the shell, so the process that is ended is the one that hangs.
  // Its 60 seconds are far beyond the limit of 1 set below.
  WriteWholeFile(hang, "#!/bin/sh\nexec sleep 60\n");
  std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
  env_.Set("KALVREX_CHILD_TIMEOUT", "1");
  // The second start reaches the same script through the interpreter, which finds it in the kit.
  const std::pair<std::string, std::string> starts[] = {{hang, ""}, {"COMMAND.COM", " /c hang"}};
  for (const auto& [program, arguments] : starts) {
    const auto outcome = runner_.Run(program, arguments);
    EXPECT_EQ(outcome.start_error, 0) << program;
    // SIGTERM is 15, so the code is 143, as a shell would report it.
    EXPECT_EQ(outcome.exit_code, 128 + SIGTERM) << program;  // a failed run of its command
    EXPECT_EQ(outcome.timed_out_after, 1) << program;
  }
}

TEST_F(CommandRunnerTest, EmptyArgumentTextIsStillOneArgument) {
  const std::string comspec = MakeRecorder(root_, "mycmd");
  ASSERT_EQ(runner_.Run(comspec, "").start_error, 0);
  EXPECT_EQ(ReadRecord(record_)->argv, (std::vector<std::string>{comspec, ""}));
}

TEST_F(CommandRunnerTest, ProgramPathIsTranslatedCaseBlind) {
  const std::string comspec = MakeRecorder(root_ + "/Sys", "MyCmd");
  ASSERT_EQ(runner_.Run(root_ + "/SYS/mycmd", "/c x").start_error, 0);
  EXPECT_EQ(ReadRecord(record_)->argv.at(0), comspec);
}

// The program is looked up once for many starts; one respelled or gone
// since is looked up again, and a start from where it was is never tried twice.
TEST_F(CommandRunnerTest, ProgramRespelledOrRemovedBetweenStartsIsLookedUpAgain) {
  MakeRecorder(root_ + "/Sys", "MyCmd");
  const std::string asked = root_ + "/SYS/mycmd";
  ASSERT_EQ(runner_.Run(asked, "/c one").start_error, 0);
  // The path found by the first start no longer exists, so the second must search the directory
  // again and find the new spelling.
  std::filesystem::rename(root_ + "/Sys/MyCmd", root_ + "/Sys/MYCMD");
  ASSERT_EQ(runner_.Run(asked, "/c two").start_error, 0);
  const auto record = ReadRecord(record_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->argv, (std::vector<std::string>{root_ + "/Sys/MYCMD", "/c two"}));
  std::filesystem::remove(root_ + "/Sys/MYCMD");
  // The new lookup finds nothing either, and the caller gets file not found rather than a failed
  // run.
  EXPECT_EQ(runner_.Run(asked, "/c three").start_error, 2);
}

// A relative name is found from the directory it is started in; one from
// the root is the same program from everywhere.
TEST_F(CommandRunnerTest, ARelativeProgramIsFoundAgainFromEachDirectory) {
  const std::string in_a = MakeRecorder(root_ + "/a/bin", "cmd");
  const std::string in_b = MakeRecorder(root_ + "/b/bin", "cmd");
  // Going back to /a at the end shows that what was found from /b is not kept for the same
  // relative name.
  for (const auto& [dir, expected] :
       {std::pair{"/a", in_a}, std::pair{"/b", in_b}, std::pair{"/a", in_a}}) {
    ASSERT_EQ(platform::HostFiles().ChangeDir(root_ + dir), 0);
    ASSERT_EQ(runner_.Run("bin\\cmd", "/c x").start_error, 0) << dir;
    EXPECT_EQ(ReadRecord(record_)->argv.at(0), expected) << dir;
    // The full path must give the program in /a even while /b is current.
    ASSERT_EQ(runner_.Run(in_a, "/c y").start_error, 0) << dir;
    EXPECT_EQ(ReadRecord(record_)->argv.at(0), in_a) << dir;
  }
}

TEST_F(CommandRunnerTest, ChildExitCodeIsKept) {
  const std::string comspec = MakeRecorder(root_, "mycmd");
  ArmRecorder(record_, "7");
  EXPECT_EQ(runner_.Run(comspec, "/c x").exit_code, 7);
  // The child now ends itself with SIGTERM. Its exit code is the same 143 as after a time limit,
  // so only timed_out_after tells the two apart.
  ArmRecorder(record_, "kill");
  const auto killed = runner_.Run(comspec, "/c x");
  EXPECT_EQ(killed.start_error, 0);
  EXPECT_EQ(killed.exit_code, 128 + SIGTERM);
  EXPECT_EQ(killed.timed_out_after, 0) << "a signal of its own is no time limit";
}

// The codes tell a missing file (2) from a missing directory on the way to it (3). What exists but
// cannot be run, a file without the execute bit or a directory, gives 5.
TEST_F(CommandRunnerTest, ProgramThatCannotStartGivesItsDosError) {
  WriteWholeFile(root_ + "/plain.txt", "not a program");  // no execute bit
  std::filesystem::create_directory(root_ + "/dir");
  struct Case {
    std::string program;
    int start_error;
  } cases[] = {
      {root_ + "/missing.com", 2},
      {root_ + "/nodir/missing.com", 3},
      {root_ + "/plain.txt", 5},
      {root_ + "/dir", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runner_.Run(c.program, "/c x").start_error, c.start_error) << c.program;
  }
  EXPECT_FALSE(ReadRecord(record_));
}

TEST_F(CommandRunnerTest, CommandComRunsTheBuiltInInterpreter) {
  const std::string rar = MakeRecorder(kit_, "rar");
  for (const char* comspec : {"COMMAND.COM", "C:\\DOS\\command.com"}) {
    // Without this the record of the first round would pass for one of the second.
    std::filesystem::remove(record_);
    const auto outcome = runner_.Run(comspec, " /c rar x NEWS.RAR file_id.diz");
    EXPECT_EQ(outcome.start_error, 0) << comspec;
    const auto record = ReadRecord(record_);
    ASSERT_TRUE(record) << comspec;
    EXPECT_EQ(record->argv, (std::vector<std::string>{rar, "x", "NEWS.RAR", "file_id.diz"}));
  }
}

// The recorder is a link to the test binary. A child started by the link must still report the
// real file, not the name it was started by.
TEST_F(CommandRunnerTest, ExecutablePathFollowsLinks) {
  const std::string link = MakeRecorder(root_ + "/links", "kalvrex");
  ASSERT_EQ(runner_.Run(link, "").start_error, 0);
  const auto record = ReadRecord(record_);
  EXPECT_EQ(record->executable, std::filesystem::canonical(TestBinary()).string());
  EXPECT_NE(record->executable, link);
}

// The program ignores SIGPIPE for its own output; a child must not inherit
// that, or a tool writing into a closed pipe would run on.
TEST_F(CommandRunnerTest, ChildGetsTheDefaultSigpipe) {
  // Ignored here on purpose: the child would inherit this through exec unless the runner sets the
  // default again.
  const auto before = std::signal(SIGPIPE, SIG_IGN);
  const std::string comspec = MakeRecorder(root_, "mycmd");
  MakeRecorder(kit_, "rar");
  runner_.Run(comspec, "/c x");
  const bool external_ignored = ReadRecord(record_)->sigpipe_ignored;
  runner_.Run("COMMAND.COM", "/c rar x");
  const bool kit_ignored = ReadRecord(record_)->sigpipe_ignored;
  // Put back before the checks, so the tests that follow run with the handling they had.
  std::signal(SIGPIPE, before);
  EXPECT_FALSE(external_ignored);
  EXPECT_FALSE(kit_ignored);
}

}  // namespace
}  // namespace kalvrex::fakes
