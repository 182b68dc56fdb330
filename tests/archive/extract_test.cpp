/*
 * Checks how UseArchiveDescription obtains file_id.diz from an archive and what it then does with
 * it. An old description is erased first, then one command is run for each archive kind found in
 * the name, and the settings decide whether the result is logged, listed in files.bbs or left in
 * place. The tests expect result 0 when the archive gave a description, 2 when none is there and 5
 * when an old read-only one remains. The commands go to a fake whose effect plays the archiver's
 * part.
 */
#include "archive/extract.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "archive_test_env.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

using testing_archive::ArchiveTest;
using Lines = std::vector<std::string>;

class UseArchiveDescriptionTest : public ArchiveTest {
 protected:
  // Every extraction leaves this description, as an archive that holds one.
  void ArchivesHoldADescription() {
    // The fake runs this when a command is started, so the description appears at the moment a
    // real archiver would have written it.
    host.commands.effect = [this](std::string_view, std::string_view) {
      host.files.AddFile(In("file_id.diz"), "from the archive\r\n");
      return platform::ChildOutcome{};
    };
  }
  bool DescriptionThere() const { return host.files.Exists(In("file_id.diz")); }
};

// No effect is set here, so no command leaves a description and every row expects 2, even where
// two commands run. The order of the rows matters as well: A.RAR.ZIP must try rar before pkunzip.
TEST_F(UseArchiveDescriptionTest, RunsTheRowsOfEveryKindInTheName) {
  struct Case {
    const char* name;
    Lines rows;
  };
  const Case cases[] = {
      {"NEWS.TXT", {}},
      {"README", {}},
      {"A.B.C", {}},
      {"DATA.HAM", {" /c ha e DATA.HAM file_id.diz >nul"}},
      {"PACK.ZIP", {" /c pkunzip -e -o PACK.ZIP file_id.diz >nul"}},
      {"pack.zip", {" /c pkunzip -e -o pack.zip file_id.diz >nul"}},
      {"Pack.Zip", {}},
      {"tools.zip", {" /c pkunzip -e -o tools.zip file_id.diz >nul"}},
      {"A.RAR.ZIP",
       {" /c rar x -o+ -c- -std -av- A.RAR.ZIP file_id.diz >nul",
        " /c pkunzip -e -o A.RAR.ZIP file_id.diz >nul"}},
      // Extraction runs HA before ARJ and LZH before ZIP.
      {"X.ARJ.HA",
       {" /c ha e X.ARJ.HA file_id.diz >nul", " /c arj x -y X.ARJ.HA file_id.diz >nul"}},
      {"F.ZIP.LZH",
       {" /c lha e /m F.ZIP.LZH file_id.diz >nul", " /c pkunzip -e -o F.ZIP.LZH file_id.diz >nul"}},
      // Its own new archive's name: a RAR archive in any letter case.
      {"Tools.Rar", {" /c rar x -o+ -c- -std -av- Tools.Rar file_id.diz >nul"}},
      // A long name whole, its kind in its last extension only.
      {"MY-LONG-TOOLS.ZIP", {" /c pkunzip -e -o MY-LONG-TOOLS.ZIP file_id.diz >nul"}},
      {"my.rarities.txt", {}},
      {"ARCHIVE7.ZIP.OLD", {}},
      {"release.notes.rar", {" /c rar x -o+ -c- -std -av- release.notes.rar file_id.diz >nul"}},
  };
  for (const Case& c : cases) {
    host.commands.calls.clear();
    EXPECT_EQ(UseArchiveDescription(c.name).result, 2) << c.name;
    EXPECT_EQ(host.commands.Arguments(), c.rows) << c.name;
  }
}

TEST_F(UseArchiveDescriptionTest, StartsTheInterpreterThatComSpecNames) {
  host.env.Set("COMSPEC", "C:\\DOS\\COMMAND.COM");
  UseArchiveDescription("PACK.ZIP");
  // Without the variable the bare name COMMAND.COM is started, which the second call shows.
  host.env.Unset("COMSPEC");
  UseArchiveDescription("PACK.ZIP");
  ASSERT_EQ(host.commands.calls.size(), 2u);
  EXPECT_EQ(host.commands.calls[0].program, "C:\\DOS\\COMMAND.COM");
  EXPECT_EQ(host.commands.calls[1].program, "COMMAND.COM");
}

TEST_F(UseArchiveDescriptionTest, OutcomesBySettings) {
  const std::string skipped =
      Cat("Файл "_cp, "PACK.ZIP", " уже содержит file_id.diz - пропущен."_cp);
  const std::string replaced =
      Cat("Файл "_cp, "PACK.ZIP", " уже содержит file_id.diz - пеpезаписан."_cp);
  const std::string listing = Cat("Записываю в files.bbs описание файла "_cp, "PACK.ZIP");
  struct Case {
    const char* what;
    bool archive_has_one;
    const char* overwrite_diz;
    const char* fil_bbs;
    int result;
    bool description_left;
    Lines log;
    const char* files_bbs;  // nullptr: none written
  };
  // After listing, the description is erased, so the "kept and listed" row leaves none although
  // the archive had one. OverwriteDIZ "YES" logs the replacement and lists nothing, even with
  // FilBBS "YES". The values "OFF" and "no" match neither flag: nothing is logged or listed, yet
  // the result is still 0. In files.bbs the name is padded to 12 characters, so PACK.ZIP is
  // followed by four blanks.
  const Case cases[] = {
      {"none in the archive", false, "NO", "YES", 2, false, {}, nullptr},
      {"kept and listed",
       true,
       "NO",
       "YES",
       0,
       false,
       {skipped, listing},
       "PACK.ZIP    from the archive\r\n"},
      {"kept, not listed", true, "NO", "NO", 0, true, {skipped}, nullptr},
      {"to be replaced", true, "YES", "YES", 0, true, {replaced}, nullptr},
      {"neither YES nor NO", true, "OFF", "YES", 0, true, {}, nullptr},
      {"flags compared exactly", true, "no", "YES", 0, true, {}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string dir = EnterFreshDir();
    // The lambda refers to this round's directory and case, so it has to be set anew in each
    // round.
    host.commands.effect = [&](std::string_view, std::string_view) {
      if (c.archive_has_one) host.files.AddFile(dir + "/file_id.diz", "from the archive\r\n");
      return platform::ChildOutcome{};
    };
    Settings.OverwriteDIZ = c.overwrite_diz;
    Settings.FilBBS = c.fil_bbs;
    // The log keeps growing across the cases; the mark limits the comparison to the lines of this
    // one.
    const std::size_t mark = LogMark();

    EXPECT_EQ(UseArchiveDescription("PACK.ZIP").result, c.result) << c.what;
    EXPECT_EQ(host.files.Exists(dir + "/file_id.diz"), c.description_left) << c.what;
    EXPECT_EQ(LogSince(mark), c.log) << c.what;
    EXPECT_EQ(host.files.Exists(dir + "/files.bbs"), c.files_bbs != nullptr) << c.what;
    if (c.files_bbs) {
      EXPECT_EQ(host.files.Contents(dir + "/files.bbs"), c.files_bbs) << c.what;
    }
    EXPECT_EQ(OpenFilesButTheLog(), 0u) << c.what;
  }
}

TEST_F(UseArchiveDescriptionTest, OldDescriptionIsGoneBeforeTheArchiverRuns) {
  host.files.AddFile(In("FILE_ID.DIZ"), "the previous header's\r\n");
  // Starting from true makes the test fail also when the archiver is never run, since only the
  // effect can set it to false.
  bool there_during_run = true;
  host.commands.effect = [&](std::string_view, std::string_view) {
    there_during_run = host.files.Exists(In("FILE_ID.DIZ"));
    return platform::ChildOutcome{};
  };
  EXPECT_EQ(UseArchiveDescription("PACK.ZIP").result, 2);
  EXPECT_FALSE(there_during_run);
  EXPECT_FALSE(DescriptionThere());
}

// No command runs for a plain name, but the erase must still happen, or the previous file's
// description would pass for this one's.
TEST_F(UseArchiveDescriptionTest, OldDescriptionGoesForAPlainFileToo) {
  host.files.AddFile(In("file_id.diz"), "old\r\n");
  EXPECT_EQ(UseArchiveDescription("NEWS.TXT").result, 2);
  EXPECT_TRUE(host.commands.calls.empty());
  EXPECT_FALSE(DescriptionThere());
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(UseArchiveDescriptionTest, ReadOnlyOldDescriptionStaysAndFailsTheTest) {
  for (const char* file : {"PACK.ZIP", "NEWS.TXT"}) {
    SCOPED_TRACE(file);
    host.files.AddFile(In("file_id.diz"), "old\r\n");
    host.files.SetReadOnly(In("file_id.diz"), true);
    ArchivesHoldADescription();
    // Neither 0 nor 2 would do: the old text is still there, but it did not come from this
    // archive. Nothing may be logged about it either.
    EXPECT_EQ(UseArchiveDescription(file).result, 5);
    EXPECT_TRUE(DescriptionThere());
    EXPECT_TRUE(LogLines().empty());
  }
}

// One that opens for writing but does not go (its directory refuses the
// erase) must not pass for this header's: the run stops there.
TEST_F(UseArchiveDescriptionTest, OldDescriptionThatDoesNotGoStopsTheRun) {
  host.files.AddFile(In("file_id.diz"), "old\r\n");
  // The first erase is made to fail with error 5, and the same number is expected as the exit code
  // of the run.
  host.files.FailNthCall(fakes::FakeFileSystem::Call::kRemove, 1, 5, true);
  EXPECT_EQ(fakes::ExitCodeOf([] { UseArchiveDescription("NEWS.TXT"); }), 5);
  EXPECT_TRUE(DescriptionThere());
}

TEST_F(UseArchiveDescriptionTest, UsesTheFirstTwelveCharactersOfADosName) {
  // A "File:" value padded past 12 characters is still a DOS name.
  UseArchiveDescription(Text<100>("ARCHIVE7.ZIP        "));
  // The name is exactly 12 characters before its padding; without the cut, the extra blanks would
  // show in the command before file_id.diz.
  EXPECT_EQ(host.commands.Arguments(), Lines{" /c pkunzip -e -o ARCHIVE7.ZIP file_id.diz >nul"});
}

// The listing made from the archive's own description says where files.bbs
// stood before it, so that a kept file can take it back.
TEST_F(UseArchiveDescriptionTest, TellsWhereItsEntryBegan) {
  Settings.FilBBS = "YES";
  host.files.AddFile(In("files.bbs"), "OLD.ZIP     old\r\n");
  host.commands.effect = [&](std::string_view, std::string_view) {
    host.files.AddFile(In("file_id.diz"), "from the archive\r\n");
    return platform::ChildOutcome{};
  };
  const ArchiveDescription listed = UseArchiveDescription("PACK.ZIP");
  // The old entry has 12 characters of padded name, 3 of text and 2 for the line end, so the new
  // one begins at offset 17. With FilBBS "NO" no entry is made and there is no offset to give.
  EXPECT_EQ(listed.listed_from, std::optional<std::uint64_t>(17));
  Settings.FilBBS = "NO";
  EXPECT_EQ(UseArchiveDescription("PACK.ZIP").listed_from, std::nullopt);
}

}  // namespace
}  // namespace kalvrex
