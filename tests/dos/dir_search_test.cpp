/*
 * Checks which entries of the current directory FindHeaderFiles reports, using an in-memory host.
 * Names go in as UTF-8 and come back in CP866, and one that cannot be converted is left out. The
 * result replaces what the vector held, and its order is not part of the check.
 */
#include "dos/dir_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/codepage.h"
#include "platform/dos_error.h"
#include "support/fake_host.h"

namespace kalvrex::dos {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST(FindHeaderFiles, EveryKindOfEntryWithHdrInAnyCase) {
  fakes::FakeHost host;
  host.files.AddFile("/in/a.hdr", "");
  host.files.AddFile("/in/B.HDR", "");
  host.files.AddDir("/in/c.Hdr");  // a directory is found too, as by DOS with every attribute
  host.files.AddFile("/in/locked.hdr", "");
  host.files.SetReadOnly("/in/locked.hdr", true);
  host.files.AddFile("/in/long name with blanks.hdr", "");
  host.files.AddFile("/in/Файл.hdr", "");
  // Near misses: no dot before hdr, something after it, an extension cut short, another extension,
  // and a match one directory further down, which is not searched.
  host.files.AddFile("/in/hdr", "");
  host.files.AddFile("/in/a.hdr.bak", "");
  host.files.AddFile("/in/a.hd", "");
  host.files.AddFile("/in/readme.txt", "");
  host.files.AddFile("/in/sub/deeper.hdr", "");
  // No CP866 form: a DOS program could never see these names.
  host.files.AddFile("/in/日本.hdr", "");
  host.files.AddFile("/in/\xff\xfe.hdr", "");
  ASSERT_EQ(host.files.ChangeDir("/in"), 0);

  std::vector<std::string> names;
  ASSERT_EQ(dos::FindHeaderFiles(&names), 0);
  EXPECT_THAT(names,
              UnorderedElementsAre("a.hdr", "B.HDR", "c.Hdr", "locked.hdr",
                                   "long name with blanks.hdr", *common::Utf8ToCp866("Файл.hdr")));
}

TEST(FindHeaderFiles, EmptyDirectoryGivesNone) {
  fakes::FakeHost host;
  host.files.AddDir("/in/empty");
  ASSERT_EQ(host.files.ChangeDir("/in/empty"), 0);
  // Filled beforehand to show that the call clears the vector even when it finds nothing.
  std::vector<std::string> names = {"stale"};
  ASSERT_EQ(dos::FindHeaderFiles(&names), 0);
  EXPECT_THAT(names, IsEmpty());
}

}  // namespace
}  // namespace kalvrex::dos
