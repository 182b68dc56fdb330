#include "header/unfinished_work.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/intent_record.h"
#include "header/header_scan.h"
#include "header_test_env.h"

namespace kalvrex {
namespace {

using testing_header::HeaderTest;
using testing_support::MakeArchive;

constexpr const char* kOld = "OLD.RAR     an older entry\r\n";
constexpr const char* kEntry = "NEWS.RAR    Weekly news\r\n";

class UnfinishedWorkTest : public HeaderTest {
 protected:
  // What a run left when it was killed: the record of NEWS.TXT (sum taken
  // while the file was there), then the directory as the case says.
  void RecordNews(bool plain) {
    host.files.AddFile(In("NEWS.TXT"), "news");
    IntentRecord record = IntentFor("NEWS.HDR", "NEWS.TXT", 28, kEntry);
    record.plain = plain;
    WriteIntentRecord(record);
  }
  bool RecordThere() const {
    return host.files.Exists(In(std::string(kIntentRecordName))) ||
           host.files.Exists(In(std::string(kIntentRecordScratch)));
  }
};

// Killed anywhere between the record and the header's end, the next run
// in the directory ends where a run never killed ends.
TEST_F(UnfinishedWorkTest, APackedFileIsFinishedAndAnUnpackedOneTakenBack) {
  struct Case {
    const char* what;
    bool plain;
    bool archived_and_erased;  // the kill came after the erase
    std::string bbs;           // files.bbs as the kill left it
    bool header_there;
    std::string bbs_after;
    bool header_after;
  };
  const Case cases[] = {
      {"erased, not listed yet", true, true, kOld, true, std::string(kOld) + kEntry, false},
      {"erased and listed", true, true, std::string(kOld) + kEntry, true,
       std::string(kOld) + kEntry, false},
      {"erased, listed, header gone", true, true, std::string(kOld) + kEntry, false,
       std::string(kOld) + kEntry, false},
      {"not erased: back to the start", true, false, std::string(kOld) + kEntry, true, kOld, true},
      {"an archive listed, header there", false, false, std::string(kOld) + kEntry, true, kOld,
       true},
      {"an archive done, only the record left", false, false, std::string(kOld) + kEntry, false,
       std::string(kOld) + kEntry, false},
  };
  for (const Case& c : cases) {
    const std::string dir = In(std::string("case") + std::to_string(&c - cases));
    host.files.AddDir(dir);
    host.files.ChangeDir(dir);
    host.files.AddFile(dir + "/files.bbs", c.bbs);
    if (c.header_there) host.files.AddFile(dir + "/NEWS.HDR", "File:   NEWS.TXT\r\n");
    host.files.AddFile(dir + "/NEWS.TXT", "news");
    IntentRecord record = IntentFor("NEWS.HDR", "NEWS.TXT", std::string(kOld).size(), kEntry);
    record.plain = c.plain;
    WriteIntentRecord(record);
    if (c.archived_and_erased) {
      host.files.AddFile(dir + "/NEWS.rar", MakeArchive({{"NEWS.TXT", "news"}}));
      host.files.Remove(dir + "/NEWS.TXT");
    }

    FinishUnfinishedWork();
    EXPECT_EQ(host.files.Contents(dir + "/files.bbs"), c.bbs_after) << c.what;
    EXPECT_EQ(host.files.Exists(dir + "/NEWS.HDR"), c.header_after) << c.what;
    EXPECT_FALSE(host.files.Exists(dir + "/kalvrex.int")) << c.what;
    if (c.archived_and_erased) {
      // The archive takes the spelling files.bbs lists.
      EXPECT_TRUE(host.files.Exists(dir + "/NEWS.RAR")) << c.what;
      EXPECT_FALSE(host.files.Exists(dir + "/NEWS.rar")) << c.what;
    }
  }
}

// A file gone and not inside its archive is no work to finish: nothing is
// listed for it, and the record goes.
TEST_F(UnfinishedWorkTest, AFileGoneWithoutItsArchiveIsNotListed) {
  host.files.AddFile(In("files.bbs"), kOld);
  RecordNews(true);
  host.files.Remove(In("NEWS.TXT"));
  host.files.AddFile(In("NEWS.rar"), MakeArchive({{"NEWS.TXT", "other bytes"}}));
  FinishUnfinishedWork();
  EXPECT_EQ(host.files.Contents(In("files.bbs")), kOld);
  EXPECT_FALSE(RecordThere());
}

// The record is synced and renamed into place, so it is whole or absent;
// a scratch copy a kill left, or bytes that are no record, are removed.
TEST_F(UnfinishedWorkTest, TheRecordIsSyncedWholeAndAnythingElseGoes) {
  RecordNews(true);
  const std::vector<std::string> synced = {"sync /in/kalvrex.int.new", "syncdir /in"};
  EXPECT_EQ(host.files.syncs(), synced);
  const std::optional<IntentRecord> read = ReadIntentRecord();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->header, "NEWS.HDR");
  EXPECT_EQ(read->archive, "NEWS.RAR");
  EXPECT_EQ(read->entry, kEntry);
  EXPECT_EQ(read->sum.size, 4u);
  RemoveIntentRecord();
  for (const char* garbage : {"", "KALVREX-INTENT 1\nheader 99\nNEWS.HDR\n", "not a record"}) {
    host.files.AddFile(In("kalvrex.int"), garbage);
    host.files.AddFile(In("kalvrex.int.new"), "half");
    EXPECT_FALSE(ReadIntentRecord()) << garbage;
    FinishUnfinishedWork();
    EXPECT_FALSE(RecordThere()) << garbage;
  }
}

// A read-only files.bbs leaves the directory (the scan returns 5, the
// run goes on): before the file is packed when it was so from the start,
// after the file was packed and erased when it became so meanwhile. Once
// the sysop mends it, the next scan lists the file once.
TEST_F(UnfinishedWorkTest, AListThatCouldNotBeWrittenIsWrittenOnceMended) {
  for (const bool while_packing : {false, true}) {
    SCOPED_TRACE(while_packing ? "made read-only while packing" : "read-only from the start");
    host.files.AddFile(In("files.bbs"), kOld);
    host.files.SetReadOnly(In("files.bbs"), !while_packing);
    host.files.AddFile(In("NEWS.TXT"), "news");
    host.files.AddFile(In("NEWS.HDR"), "Subj:   Weekly news\r\nFile:   NEWS.TXT\r\n");
    host.commands.effect = [&](std::string_view, std::string_view arguments) {
      PlayNewArchive(arguments);
      if (while_packing) host.files.SetReadOnly(In("files.bbs"), true);
      return platform::ChildOutcome{};
    };
    Settings.WriteFr = "NO";
    EXPECT_EQ(ScanHeaderDir("/in/"), 5);
    EXPECT_EQ(host.files.Exists(In("NEWS.TXT")), !while_packing);
    EXPECT_EQ(host.files.Exists(In("NEWS.RAR")), while_packing);
    EXPECT_TRUE(host.files.Exists(In("NEWS.HDR")));
    EXPECT_EQ(host.files.Contents(In("files.bbs")), kOld);
    host.files.SetReadOnly(In("files.bbs"), false);
    host.commands.effect = [&](std::string_view, std::string_view arguments) {
      PlayNewArchive(arguments);
      return platform::ChildOutcome{};
    };
    EXPECT_EQ(ScanHeaderDir("/in/"), 0);
    EXPECT_EQ(host.files.Contents(In("files.bbs")), std::string(kOld) + kEntry);
    EXPECT_FALSE(host.files.Exists(In("NEWS.HDR")));
    EXPECT_FALSE(RecordThere());
    EXPECT_EQ(ScanHeaderDir("/in/"), 0);
    EXPECT_EQ(host.files.Contents(In("files.bbs")), std::string(kOld) + kEntry);
    host.files.Remove(In("NEWS.RAR"));
  }
}

}  // namespace
}  // namespace kalvrex
