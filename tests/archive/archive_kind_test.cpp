#include "archive/archive_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/settings.h"

namespace kalvrex {
namespace {

struct KindCase {
  const char* name;
  std::vector<ArchiveKind> kinds;  // in extraction order
};

class HasArchiveExtensionTest : public testing::TestWithParam<KindCase> {};

TEST_P(HasArchiveExtensionTest, FindsExactlyTheKindsWhoseTextOccurs) {
  const KindCase& c = GetParam();
  std::vector<ArchiveKind> found;
  for (const ArchiveKind kind : kExtractionOrder) {
    if (HasArchiveExtension(c.name, kind)) found.push_back(kind);
  }
  EXPECT_EQ(found, c.kinds) << c.name;
}

using K = ArchiveKind;
INSTANTIATE_TEST_SUITE_P(
    Names, HasArchiveExtensionTest,
    testing::Values(KindCase{"NEWS.TXT", {}}, KindCase{"README", {}}, KindCase{"A.B.C", {}},
                    // A substring search: .HA followed by more letters still counts.
                    KindCase{"DATA.HAM", {K::HA}}, KindCase{"PACK.ZIP", {K::ZIP}},
                    KindCase{"pack.zip", {K::ZIP}},
                    // Mixed case is neither the upper nor the lower text.
                    KindCase{"Pack.Zip", {}}, KindCase{"tools.zip", {K::ZIP}},
                    KindCase{"A.RAR.ZIP", {K::RAR, K::ZIP}}, KindCase{"X.ARJ", {K::ARJ}},
                    KindCase{"x.lzh", {K::LZH}}, KindCase{"x.rar", {K::RAR}},
                    KindCase{"X.RAR.OLD", {K::RAR}}, KindCase{"RAR", {}},
                    // Its own new archive's name is a RAR archive in any case.
                    KindCase{"Tools.Rar", {K::RAR}}, KindCase{"A.B.Rar", {}},
                    // A long name: its last extension only.
                    KindCase{"my.rarities.txt", {}}, KindCase{"MY-LONG-TOOLS.ZIP", {K::ZIP}},
                    KindCase{"old.zip.release.HAM", {K::HA}},
                    KindCase{"linux-tools-1.2.3.tar.gz", {}},
                    KindCase{"long-name-without-dot", {}}));

struct PlainCase {
  const char* name;
  const char* arc_no_arc;
  bool needs_new_archive;
};

class NeedsNewArchiveTest : public testing::TestWithParam<PlainCase> {};

TEST_P(NeedsNewArchiveTest, OnlyUpperCaseTextsMakeAnArchive) {
  const PlainCase& c = GetParam();
  Settings.ARCnoARC = c.arc_no_arc;
  EXPECT_EQ(NeedsNewArchive(c.name), c.needs_new_archive) << c.name << " ARCnoARC=" << c.arc_no_arc;
}

INSTANTIATE_TEST_SUITE_P(
    Names, NeedsNewArchiveTest,
    testing::Values(PlainCase{"NEWS.TXT", "YES", true}, PlainCase{"README", "YES", true},
                    PlainCase{"DATA.HAM", "YES", false}, PlainCase{"PACK.ZIP", "YES", false},
                    PlainCase{"pack.zip", "YES", true}, PlainCase{"Pack.Zip", "YES", true},
                    PlainCase{"tools.zip", "YES", true}, PlainCase{"A.RAR.ZIP", "YES", false},
                    PlainCase{"X.ARJ", "YES", false}, PlainCase{"X.LZH", "YES", false},
                    PlainCase{"X.RAR", "YES", false},
                    // Packing these into BASE.rar would add them to themselves.
                    PlainCase{"x.rar", "YES", false}, PlainCase{"TOOLS.rar", "YES", false},
                    PlainCase{"Tools.Rar", "YES", false}, PlainCase{"tools.rar   ", "YES", false},
                    PlainCase{"A.B.rar", "YES", true},
                    // Long names: the last extension only.
                    PlainCase{"my.rarities.txt", "YES", true},
                    PlainCase{"old.ZIP.release.txt", "YES", true},
                    PlainCase{"MY-LONG-TOOLS.ZIP", "YES", false},
                    PlainCase{"release-2026.rar", "YES", false},
                    // The flag is compared exactly.
                    PlainCase{"NEWS.TXT", "Yes", false}, PlainCase{"NEWS.TXT", "NO", false},
                    PlainCase{"NEWS.TXT", "", false}));

TEST(BaseNameTest, PartBeforeTheFirstDotOfADosName) {
  EXPECT_EQ(BaseName("NEWS.TXT"), "NEWS");
  EXPECT_EQ(BaseName("README"), "README");
  EXPECT_EQ(BaseName("A.B.C"), "A");
  EXPECT_EQ(BaseName(".HIDDEN"), "");
  EXPECT_EQ(BaseName("ABCDEFGHIJKL"), "ABCDEFGHIJKL");
}

// Two long names that share what comes before their first dot never share
// one new archive.
TEST(BaseNameTest, PartBeforeTheLastDotOfALongName) {
  EXPECT_EQ(BaseName("linux-tools-1.2.3.tar.gz"), "linux-tools-1.2.3.tar");
  EXPECT_EQ(BaseName("linux-tools-1.2.4.tar.gz"), "linux-tools-1.2.4.tar");
  EXPECT_EQ(BaseName("release-notes.txt   "), "release-notes");
  EXPECT_EQ(BaseName("LONGNAMEWITHOUTDOT"), "LONGNAMEWITHOUTDOT");
}

}  // namespace
}  // namespace kalvrex
