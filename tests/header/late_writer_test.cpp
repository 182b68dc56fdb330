// A mailer that opens a file for writing after the run found it complete:
// the lease taken at the check is held to the erase, so the file is kept
// whole and its header waits, in both walks.
#include <gtest/gtest.h>

#include <string>

#include "header/header_scan.h"
#include "header/saved_headers.h"
#include "header_test_env.h"

namespace kalvrex {
namespace {

using testing_header::HeaderTest;

class LateWriterTest : public HeaderTest {
 protected:
  // The archiver's run is the moment between the check and the erase.
  void WriterArrivesWhilePacking(const std::string& file) {
    host.commands.effect = [this, file](std::string_view, std::string_view arguments) {
      PlayNewArchive(arguments);
      if (arguments.starts_with(" /c rar a ")) host.files.SetBeingWritten(file, true);
      return platform::ChildOutcome{};
    };
  }
  std::string Waiting(const std::string& file, const std::string& header) const {
    return Cat("Файл "_cp, file, " еще принимается: "_cp, header, " оставлен."_cp);
  }
};

TEST_F(LateWriterTest, TheScanKeepsTheFileAndItsHeaderWithoutACode) {
  host.files.AddFile(In("NEWS.HDR"), "Subj:   news\r\nFile:   NEWS.TXT\r\n");
  host.files.AddFile(In("NEWS.TXT"), "the first half");
  WriterArrivesWhilePacking(In("NEWS.TXT"));
  EXPECT_EQ(ScanHeaderDir("/in/"), 0);
  EXPECT_EQ(host.files.Contents(In("NEWS.TXT")), "the first half");
  EXPECT_TRUE(host.files.Exists(In("NEWS.HDR")));
  EXPECT_FALSE(host.files.Exists(In("files.bbs")));
  EXPECT_EQ(Logged(Waiting("NEWS.TXT", "NEWS.HDR")), 1);
  EXPECT_EQ(host.files.held_leases(), 0u);
  EXPECT_FALSE(host.files.Exists(In("kalvrex.int")));
}

TEST_F(LateWriterTest, TheSavedWalkTakesItsEntryBack) {
  host.files.AddFile("/home/kalvrex.cfg", "filebox R50.NEWS /in/\r\n");
  host.files.AddFile("/home/SAVED.TXT", "Area:   R50.NEWS\r\nSubj:   news\r\nFile:   NEWS.TXT\r\n");
  host.files.AddFile(In("NEWS.TXT"), "the first half");
  WriterArrivesWhilePacking(In("NEWS.TXT"));
  host.files.ChangeDir("/home");
  EXPECT_EQ(ProcessSavedHeaders("SAVED.TXT", Settings.From), 0);
  EXPECT_EQ(host.files.Contents(In("NEWS.TXT")), "the first half");
  EXPECT_EQ(host.files.Contents(In("files.bbs")), "");
  EXPECT_EQ(Logged(Waiting("NEWS.TXT", "SAVED.TXT")), 1);
}

// Where no lease can be had (another owner's file, a network file system)
// a file changed within the last minute counts as still being received.
TEST_F(LateWriterTest, WithoutLeasesAFileChangedThisMinuteWaits) {
  host.files.SetLeasesAvailable(false);
  struct Case {
    const char* what;
    std::int64_t age_ns;
    bool waits;
  };
  const Case cases[] = {
      {"changed a second ago", 1'000'000'000, true},
      {"changed 59 seconds ago", 59'000'000'000, true},
      {"changed a minute ago", 60'000'000'000, false},
  };
  for (const Case& c : cases) {
    host.files.AddFile(In("NEWS.HDR"), "Subj:   news\r\nFile:   NEWS.TXT\r\n");
    host.files.AddFile(In("NEWS.TXT"), "news");
    host.files.SetModified(In("NEWS.TXT"), host.clock.epoch_ns - c.age_ns);
    EXPECT_EQ(ScanHeaderDir("/in/"), 0) << c.what;
    EXPECT_EQ(host.files.Exists(In("NEWS.TXT")), c.waits) << c.what;
    EXPECT_EQ(host.files.Exists(In("NEWS.HDR")), c.waits) << c.what;
  }
}

}  // namespace
}  // namespace kalvrex
