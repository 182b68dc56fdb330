// A full inbound must not be listed again for every header: the case-blind
// misses (file_id.diz before it is made, the archive before it exists) are
// answered from an index of the directory kept exact by change reports.
#include <gtest/gtest.h>

#include <string>

#include "header/header_scan.h"
#include "header_test_env.h"

namespace kalvrex {
namespace {

using testing_header::HeaderTest;

class ScanListingsTest : public HeaderTest {
 protected:
  // The listings of the inbound made by a scan of n headers of plain files.
  int ListingsForScanOf(int n) {
    host.files.AddDir("/in");
    for (int i = 0; i < n; ++i) {
      const std::string number = std::to_string(1000 + i);
      host.files.AddFile(In("H" + number + ".HDR"), "Area:   R50.FILES\r\nSubj:   File " + number +
                                                        "\r\nFile:   F" + number + ".TXT\r\n");
      host.files.AddFile(In("F" + number + ".TXT"), "bytes");
    }
    const int before = host.files.listings("/in");
    ScanHeaderDir("/in/");
    EXPECT_FALSE(host.files.Exists(In("H1000.HDR"))) << "the scan did its work";
    return host.files.listings("/in") - before;
  }
};

TEST_F(ScanListingsTest, ListingsDoNotGrowWithTheHeaders) {
  const int listings = ListingsForScanOf(200);
  EXPECT_LE(listings, 3) << "the header search and one filling of the index";
}

TEST_F(ScanListingsTest, WithoutChangeReportsEveryMissLists) {
  host.files.SetDirWatchAvailable(false);
  // Still exact, at the old cost: the misses of every header list again.
  EXPECT_GE(ListingsForScanOf(20), 20);
}

}  // namespace
}  // namespace kalvrex
