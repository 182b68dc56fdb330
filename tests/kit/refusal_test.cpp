// What every kit program refuses, command by command: unknown commands and
// switches, missing files, paths and links, and the adding commands that
// name nothing to add.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

class RefusalTest : public KitTest {
 protected:
  void MakeArchive(const Kind& kind) {
    Write("file_id.diz", "description\r\n");
    RunResult run = Kit(kind.add_program, With(kind.add, {"file_id.diz"}));
    ASSERT_EQ(run.exit_code, 0) << kind.name << ": " << run.err;
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
  }
};

TEST_F(RefusalTest, UnknownCommandsAndSwitchesFailClearly) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"rar", {}},
      {"rar", {"d", "T.RAR", "X"}},
      {"rar", {"a", "-ep1", "T.RAR", "X"}},
      {"arj", {"l", "T.ARJ"}},
      {"arj", {"x", "-r", "T.ARJ", "X"}},
      {"lha", {"l", "T.LZH"}},
      {"lha", {"e", "/x", "T.LZH", "X"}},
      {"ha", {"a21", "T.HA", "X"}},
      {"pkzip", {"-d", "T.ZIP", "X"}},
      {"pkunzip", {"-x", "T.ZIP", "X"}},
  };
  Write("X", "x");
  for (const auto& [program, args] : cases) {
    RunResult run = Kit(program, args);
    EXPECT_EQ(run.exit_code, 2) << program << " " << ::testing::PrintToString(args);
    EXPECT_THAT(run.err, HasSubstr("usage:")) << program;
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"X"}) << program;
  }
}

// Real archivers would take an empty list as *.* and pack the directory.
TEST_F(RefusalTest, AddingCommandsThatNameNothingChangeNothing) {
  for (const Kind& kind : AllKinds()) {
    RunResult run = Kit(kind.add_program, kind.add);
    EXPECT_EQ(run.exit_code, 0) << kind.name << ": " << run.err;
    EXPECT_TRUE(DirNames(dir()).empty()) << kind.name;
  }
  for (const Kind& kind : AllKinds()) {
    MakeArchive(kind);
    std::string before = Read(kind.archive);
    EXPECT_EQ(Kit(kind.add_program, kind.add).exit_code, 0) << kind.name;
    EXPECT_EQ(Read(kind.archive), before) << kind.name;
  }
}

// Each format's reader says what it found wrong, in its own words, on one
// line naming the archive; the archive is left as it was.
TEST_F(RefusalTest, ADamagedArchiveIsNamedWithWhatIsWrong) {
  Write("FILE_ID.DIZ", "description\r\n");
  ASSERT_EQ(Kit("arj", {"a", "MADE.ARJ", "FILE_ID.DIZ"}).exit_code, 0);
  // The main header and the first bytes of the member's header.
  const std::string arj = Read("MADE.ARJ").substr(0, 60);
  ASSERT_EQ(::unlink(At("MADE.ARJ").c_str()), 0);
  const struct {
    std::vector<std::string> command;  // program, then its words before the file
    std::string bytes;
    const char* message;
  } cases[] = {
      {{"rar", "a", "T.RAR"},
       std::string("Rar!\x1A\x07\x00\x01\x02", 9),
       "rar: T.RAR: damaged RAR archive (cut short)\n"},
      {{"rar", "a", "T.RAR"},
       std::string("Rar!\x1A\x07\x01\x00\x01\x02", 10),
       "rar: T.RAR: damaged RAR 5 archive (cut short)\n"},
      {{"ha", "a", "T.HA"},
       std::string("HA\x01\x00", 4),
       "ha: T.HA: damaged HA archive (fewer members than its count)\n"},
      {{"lha", "a", "T.LZH"},
       std::string("\x30\x00-lh0-", 7),
       "lha: T.LZH: damaged LZH archive (cut short)\n"},
      {{"arj", "a", "T.ARJ"}, arj, "arj: T.ARJ: damaged ARJ archive (cut short)\n"},
      {{"pkunzip", "T.ZIP"}, "PK", "pkunzip: T.ZIP: not a ZIP archive, or damaged (too short)\n"},
  };
  for (const auto& [command, bytes, message] : cases) {
    SCOPED_TRACE(message);
    const std::string& archive = command.back();
    Write(archive, bytes);
    std::vector<std::string> args(command.begin() + 1, command.end());
    RunResult run = Kit(command.front(), With(args, {"FILE_ID.DIZ"}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(Read(archive), bytes);
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"FILE_ID.DIZ", archive}));
    ASSERT_EQ(::unlink(At(archive).c_str()), 0);
  }
}

TEST_F(RefusalTest, AMissingFileFailsTheWholeCommand) {
  for (const Kind& kind : AllKinds()) {
    Write("file_id.diz", "d");
    RunResult run = Kit(kind.add_program, With(kind.add, {"file_id.diz", "GONE.HDR"}));
    EXPECT_NE(run.exit_code, 0) << kind.name;
    EXPECT_THAT(run.err, HasSubstr("GONE.HDR")) << kind.name;
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"file_id.diz"}) << kind.name;
    RunResult missing = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    EXPECT_NE(missing.exit_code, 0) << kind.name;
  }
}

TEST_F(RefusalTest, MembersMustBeNamedPlainly) {
  for (const Kind& kind : AllKinds()) {
    MakeArchive(kind);
    for (const char* asked : {"../file_id.diz", "/tmp/file_id.diz", "sub/file_id.diz", "*.diz"}) {
      RunResult run = Kit(kind.extract_program, With(kind.extract, {asked}));
      EXPECT_NE(run.exit_code, 0) << kind.name << " " << asked;
      // For lha a leading '/' makes a switch, as on DOS.
      EXPECT_THAT(run.err, ::testing::AnyOf(HasSubstr("refused name"), HasSubstr("unknown switch")))
          << kind.name << " " << asked;
    }
    RunResult none = Kit(kind.extract_program, kind.extract);
    EXPECT_NE(none.exit_code, 0) << kind.name;
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{kind.archive}) << kind.name;
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

TEST_F(RefusalTest, ALinkAtTheTargetIsLeftAlone) {
  Write("victim", "keep");
  for (const Kind& kind : AllKinds()) {
    MakeArchive(kind);
    ASSERT_EQ(::symlink("victim", At("FILE_ID.DIZ").c_str()), 0);
    RunResult run = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}));
    EXPECT_NE(run.exit_code, 0) << kind.name;
    EXPECT_THAT(run.err, HasSubstr("link")) << kind.name;
    EXPECT_EQ(Read("victim"), "keep") << kind.name;
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"FILE_ID.DIZ", kind.archive, "victim"}))
        << kind.name;
    ASSERT_EQ(::unlink(At("FILE_ID.DIZ").c_str()), 0);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

TEST_F(RefusalTest, LinkedFilesAndArchivesAreNotFollowed) {
  Write("real.txt", "r");
  ASSERT_EQ(::symlink("real.txt", At("LINK.TXT").c_str()), 0);
  for (const Kind& kind : AllKinds()) {
    RunResult run = Kit(kind.add_program, With(kind.add, {"LINK.TXT"}));
    EXPECT_NE(run.exit_code, 0) << kind.name;
    EXPECT_THAT(run.err, HasSubstr("link")) << kind.name;
    MakeArchive(kind);
    std::string moved = std::string("real-") + kind.archive;
    ASSERT_EQ(::rename(At(kind.archive).c_str(), At(moved).c_str()), 0);
    ASSERT_EQ(::symlink(moved.c_str(), At(kind.archive).c_str()), 0);
    std::string before = Read(moved);
    EXPECT_NE(Kit(kind.add_program, With(kind.add, {"real.txt"})).exit_code, 0) << kind.name;
    EXPECT_EQ(Read(moved), before) << kind.name;
    struct stat st {};
    ASSERT_EQ(::lstat(At(kind.archive).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << kind.name;
  }
}

// As on DOS: the exact name first, then the first case-blind match in byte
// order; a new archive is made under the name as written.
TEST_F(RefusalTest, FilesAreFoundAsDosFindsThem) {
  Write("NEWS.TXT", "upper");
  Write("news.txt", "lower");
  ASSERT_EQ(Kit("rar", {"a", "T.rar", "News.Txt", "news.txt"}).exit_code, 0);
  EXPECT_EQ(Tool({"bsdtar", "-tf", "T.rar"}).out, "NEWS.TXT\nnews.txt\n");
  EXPECT_EQ(Tool({"bsdtar", "-xOf", "T.rar", "NEWS.TXT"}).out, "upper");
  EXPECT_TRUE(Exists(At("T.rar")));
}

// The interpreter hands the kit UTF-8 names; a name in another encoding
// could not be stored as itself, nor found again by -o-. An overlong form
// would be a second spelling of another name (C0 AF of "/").
TEST_F(RefusalTest, NamesThatAreNotUtf8AreRefused) {
  const std::pair<const char*, std::string> names[] = {
      {"CP866 bytes on the host", "\x94\x80.TXT"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong dot in a name",
       "A\xC0\xAE"
       "TXT"},
  };
  for (const auto& [what, raw] : names) {
    Write(raw, "x");
    for (const Kind& kind : AllKinds()) {
      RunResult run = Kit(kind.add_program, With(kind.add, {raw}));
      EXPECT_NE(run.exit_code, 0) << kind.name << ", " << what;
      EXPECT_THAT(run.err, HasSubstr("not UTF-8")) << kind.name << ", " << what;
    }
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{raw}) << what;
    ASSERT_EQ(::unlink(At(raw).c_str()), 0);
  }
}

// The current directory is full of received files: an empty or relative
// PATH entry must not let one of them stand in for a back end.
TEST_F(RefusalTest, BackEndsAreNeverTakenFromTheCurrentDirectory) {
  for (const Kind& kind : AllKinds()) MakeArchive(kind);
  Write("file_id.diz", "description\r\n");
  for (const char* name : {"zip", "unzip", "arj", "lha", "lhasa", "unar", "bsdtar"}) {
    Write(name, "#!/bin/sh\ntouch PLANTED_RAN\nexit 0\n");
    ASSERT_EQ(::chmod(At(name).c_str(), 0755), 0);
  }
  for (const char* path : {"/usr/local/bin::/usr/bin:/bin", ".:/usr/bin:/bin", "/usr/bin:/bin:"}) {
    for (const Kind& kind : AllKinds()) {
      SCOPED_TRACE(std::string(kind.name) + " with PATH " + path);
      RunResult add = Kit(kind.add_program, With(kind.add, {"file_id.diz"}), {0, path});
      EXPECT_EQ(add.exit_code, 0) << add.err;
      RunResult take = Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}), {0, path});
      EXPECT_EQ(take.exit_code, 0) << take.err;
      EXPECT_FALSE(Exists(At("PLANTED_RAN")));
    }
  }
}

}  // namespace
}  // namespace kalvrex::kit::testing
