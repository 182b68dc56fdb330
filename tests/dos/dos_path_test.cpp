#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include <string>

#include "common/codepage.h"
#include "platform/dos_error.h"
#include "support/fake_host.h"

namespace kalvrex::dos {
namespace {

std::string Cp(std::string_view utf8) { return *common::Utf8ToCp866(utf8); }

// A sysop's tree moved over from DOS: C: is the whole FIDO tree, D: its file
// area inside it, and a directory outside every drive.
class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    host.env.Set("KALVREX_DRIVE_C", "/srv/fido/");
    host.env.Set("KALVREX_DRIVE_D", "/srv/fido/files");
    host.env.Set("KALVREX_DRIVE_E", "");
    host.env.Set("KALVREX_DRIVE_F", "/srv/gone");
    host.files.AddFile("/srv/fido/in/readme.txt", "lower");
    host.files.AddFile("/srv/fido/in/Readme.txt", "mixed");
    host.files.AddFile("/srv/fido/in/NEWS.HDR", "");
    host.files.AddFile("/srv/fido/in/File_Id.Diz", "");
    host.files.AddFile("/srv/fido/in/FILE_ID.DIZ", "");
    host.files.AddFile("/srv/fido/in/Файл.txt", "utf-8 name");
    host.files.AddFile("/srv/fido/in/\x8f\xe0\xa8", "raw cp866 name");
    host.files.AddDir("/srv/fido/files/area1");
    host.files.AddFile("/srv/other/x.txt", "");
    host.files.AddFile("/srv/fidonet/x.txt", "");
  }

  fakes::FakeHost host;
};

struct PathCase {
  const char* name;
  const char* cwd;
  std::string dos_path;
  PathUse use;
  int error;
  const char* host_path;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const PathUse kOld = PathUse::kExisting;
const PathUse kNew = PathUse::kCreate;

const PathCase kPathCases[] = {
    {"drive_and_root", "/", "C:\\IN\\NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"drive_letter_in_small", "/", "c:\\in\\news.hdr", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"inner_drive", "/", "D:\\AREA1", kOld, 0, "/srv/fido/files/area1"},
    {"drive_root_alone", "/srv/other", "C:\\", kOld, 0, "/srv/fido"},
    {"forward_slashes", "/srv/fido", "IN/NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"mixed_separators", "/", "C:/IN\\NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"doubled_separator", "/srv/fido", "IN\\\\NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    // The current drive is the longest mapping that holds the current directory.
    {"rooted_on_longest_drive", "/srv/fido/files/area1", "\\AREA1", kOld, 0,
     "/srv/fido/files/area1"},
    {"rooted_on_outer_drive", "/srv/fido/in", "\\IN\\NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"rooted_without_drive", "/srv/other", "\\SRV\\OTHER\\X.TXT", kOld, 0, "/srv/other/x.txt"},
    // A drive holds only its own tree: /srv/fidonet is not on C: (/srv/fido).
    {"drive_boundary_rooted", "/srv/fidonet", "\\SRV\\FIDONET\\X.TXT", kOld, 0,
     "/srv/fidonet/x.txt"},
    {"drive_boundary_relative", "/srv/fidonet", "C:IN\\NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"host_path", "/srv/fido/in", "/srv/other/X.TXT", kOld, 0, "/srv/other/x.txt"},
    {"drive_relative_on_it", "/srv/fido/in", "C:NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"drive_relative_elsewhere", "/srv/other", "C:IN\\NEWS.HDR", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"drive_alone_elsewhere", "/srv/other", "C:", kOld, 0, "/srv/fido"},
    // A directory inside C:'s tree lies on C: too, even when D: is current.
    {"drive_relative_inside", "/srv/fido/files", "C:AREA1", kOld, 0, "/srv/fido/files/area1"},
    {"unmapped_drive", "/", "Q:\\X.TXT", kOld, platform::kDosInvalidDrive, ""},
    {"drive_mapped_empty", "/", "E:\\X.TXT", kNew, platform::kDosInvalidDrive, ""},
    // Several case-blind matches: exact first, else the first in byte order.
    {"exact_match_first", "/srv/fido/in", "readme.txt", kOld, 0, "/srv/fido/in/readme.txt"},
    {"first_in_byte_order", "/srv/fido/in", "README.TXT", kOld, 0, "/srv/fido/in/Readme.txt"},
    {"mixed_case_asked", "/srv/fido/in", "readme.TXT", kOld, 0, "/srv/fido/in/Readme.txt"},
    {"capitals_come_first", "/srv/fido/in", "file_id.diz", kOld, 0, "/srv/fido/in/FILE_ID.DIZ"},
    {"create_reuses_match", "/srv/fido/in", "news.hdr", kNew, 0, "/srv/fido/in/NEWS.HDR"},
    {"create_new_as_written", "/srv/fido/in", "New.Txt", kNew, 0, "/srv/fido/in/New.Txt"},
    {"trailing_blanks_dropped", "/srv/fido", "IN  \\NEWS.HDR  ", kOld, 0, "/srv/fido/in/NEWS.HDR"},
    {"create_drops_blanks", "/srv/fido/in", "NEW.TXT ", kNew, 0, "/srv/fido/in/NEW.TXT"},
    {"missing_file", "/srv/fido/in", "NONE.TXT", kOld, platform::kDosFileNotFound, ""},
    {"missing_directory", "/srv/fido", "NONE\\NEWS.HDR", kOld, platform::kDosPathNotFound, ""},
    {"create_in_missing_dir", "/srv/fido", "NONE\\NEW.TXT", kNew, platform::kDosPathNotFound, ""},
    {"file_as_directory", "/srv/fido", "IN\\NEWS.HDR\\X", kOld, platform::kDosPathNotFound, ""},
    {"create_under_a_file", "/srv/fido", "IN\\NEWS.HDR\\X", kNew, platform::kDosPathNotFound, ""},
    {"drive_dir_missing", "/", "F:\\", kOld, platform::kDosPathNotFound, ""},
    {"create_on_missing_drive_dir", "/", "F:\\NEW.TXT", kNew, platform::kDosPathNotFound, ""},
    {"empty_name", "/srv/fido/in", "", kOld, platform::kDosFileNotFound, ""},
    // DOS names end at a NUL: the bytes after it never reach the system.
    {"stops_at_NUL", "/srv/fido/in", std::string("NEWS.HDR\0.BAK", 13), kOld, 0,
     "/srv/fido/in/NEWS.HDR"},
    // Names are CP866 inside and UTF-8 on the host; only Latin letters fold.
    {"cp866_name", "/srv/fido/in", Cp("Файл.TXT"), kOld, 0, "/srv/fido/in/Файл.txt"},
    {"cyrillic_case_counts", "/srv/fido/in", Cp("ФАЙЛ.txt"), kOld, platform::kDosFileNotFound, ""},
    {"cp866_name_created", "/srv/fido/in", Cp("Новый.txt"), kNew, 0, "/srv/fido/in/Новый.txt"},
    {"raw_bytes_on_host", "/srv/fido/in", Cp("При"), kOld, 0, "/srv/fido/in/\x8f\xe0\xa8"},
};

class PathTable : public DosPathTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTable, Translates) {
  const PathCase& c = GetParam();
  ASSERT_EQ(host.files.ChangeDir(c.cwd), 0);
  std::string host_path = "untouched";
  EXPECT_EQ(dos::ToHostPath(c.dos_path, c.use, &host_path), c.error);
  if (c.error == 0) {
    EXPECT_EQ(host_path, c.host_path);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTable, ::testing::ValuesIn(kPathCases),
                         [](const auto& param_info) {
                           std::string name = param_info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(DosPathTest, DotsWorkAsOnTheHost) {
  ASSERT_EQ(host.files.ChangeDir("/srv/fido/in"), 0);
  EXPECT_EQ(dos::ChangeDosDir("..\\FILES\\.\\AREA1"), 0);
  EXPECT_EQ(host.files.CurrentDir(), "/srv/fido/files/area1");
  std::string host_path;
  ASSERT_EQ(dos::ToHostPath("..\\..\\IN\\NEWS.HDR", PathUse::kExisting, &host_path), 0);
  EXPECT_EQ(host.files.Contents(host_path), "");
  EXPECT_EQ(dos::ToHostPath("..\\..\\IN\\NEWS.HDR\\..", PathUse::kExisting, &host_path),
            platform::kDosPathNotFound);
}

// Above the current directory, as the host gave it, "." and ".." are where
// the host finds them: such a path and the one from the root are one
// directory, with one index.
TEST_F(DosPathTest, DotsAboveTheCurrentDirectoryNameItsParents) {
  ASSERT_EQ(host.files.ChangeDir("/srv/fido/in"), 0);
  const std::string area = "/srv/fido/files/area1";
  for (int i = 0; i < 8; ++i) host.files.AddFile(area + "/F" + std::to_string(i) + ".TXT", "");
  std::string host_path;
  ASSERT_EQ(ToHostPath("..\\.\\files\\area1\\files.bbs", kNew, &host_path), 0);
  EXPECT_EQ(host_path, area + "/files.bbs");
  ASSERT_EQ(ToHostPath("C:\\FILES\\AREA1\\FILES.BBS", kOld, &host_path),
            platform::kDosFileNotFound);
  ASSERT_EQ(ToHostPath("..\\files\\area1\\files.bbs", kOld, &host_path),
            platform::kDosFileNotFound);
  EXPECT_EQ(host.files.listings(area), 1);
  // Past a name the host resolves, ".." is the host's again.
  ASSERT_EQ(ToHostPath("..\\files\\area1\\..\\area1\\F1.TXT", kOld, &host_path), 0);
  EXPECT_EQ(host_path, area + "/../area1/F1.TXT");
}

TEST_F(DosPathTest, LongPathsResolve) {
  // Five directories of 60 characters: a path of more than 300.
  std::string dos_path = "C:";
  std::string host_dir = "/srv/fido";
  for (char letter = 'a'; letter < 'f'; ++letter) {
    const std::string name(60, letter);
    host_dir += "/" + name;
    dos_path += "\\" + std::string(60, static_cast<char>(letter - 'a' + 'A'));
  }
  host.files.AddFile(host_dir + "/file.txt", "deep");
  dos_path += "\\FILE.TXT";
  ASSERT_GT(dos_path.size(), 300u);
  std::string host_path;
  ASSERT_EQ(dos::ToHostPath(dos_path, PathUse::kExisting, &host_path), 0);
  EXPECT_EQ(host.files.Contents(host_path), "deep");
}

TEST_F(DosPathTest, ChangeDosDirMovesDriveAndDirectory) {
  EXPECT_EQ(dos::ChangeDosDir("D:\\AREA1"), 0);
  EXPECT_EQ(host.files.CurrentDir(), "/srv/fido/files/area1");
  EXPECT_EQ(dos::ChangeDosDir("\\"), 0);  // the root of D:, the drive now current
  EXPECT_EQ(host.files.CurrentDir(), "/srv/fido/files");
  ASSERT_EQ(host.files.ChangeDir("/srv/other"), 0);
  EXPECT_EQ(dos::ChangeDosDir("C:"), 0);
  EXPECT_EQ(host.files.CurrentDir(), "/srv/fido");
}

TEST_F(DosPathTest, ChangeDosDirFailuresLeaveTheDirectory) {
  struct {
    const char* dos_path;
    int error;
  } const cases[] = {
      {"C:\\NONE", platform::kDosPathNotFound},
      {"C:\\IN\\NEWS.HDR", platform::kDosPathNotFound},
      {"C:\\IN\\NEWS.HDR\\SUB", platform::kDosPathNotFound},
      {"Q:\\", platform::kDosInvalidDrive},
  };
  ASSERT_EQ(host.files.ChangeDir("/srv/other"), 0);
  for (const auto& c : cases) {
    EXPECT_EQ(dos::ChangeDosDir(c.dos_path), c.error) << c.dos_path;
    EXPECT_EQ(host.files.CurrentDir(), "/srv/other") << c.dos_path;
  }
  EXPECT_EQ(dos::ChangeDosDir(""), 0);
  EXPECT_EQ(host.files.CurrentDir(), "/srv/other");
}

TEST_F(DosPathTest, FindEntryCaseBlindPicksExactThenByteOrder) {
  EXPECT_EQ(dos::FindEntryCaseBlind("/srv/fido/in", "Readme.txt"), "Readme.txt");
  EXPECT_EQ(dos::FindEntryCaseBlind("/srv/fido/in", "README.TXT"), "Readme.txt");
  EXPECT_EQ(dos::FindEntryCaseBlind("/srv/fido/in", "news.hdr"), "NEWS.HDR");
  EXPECT_EQ(dos::FindEntryCaseBlind("/srv/fido/in", "none"), "");
  EXPECT_EQ(dos::FindEntryCaseBlind("/srv/none", "news.hdr"), "");
}

// Misses are answered from an index filled by one listing; a lost report
// (the queue overflowed) or a directory made anew fills it once more.
TEST_F(DosPathTest, MissesListTheDirectoryOnceWhileTheIndexHolds) {
  const std::string dir = "/srv/fido/in";
  // An eighth entry: the host keeps an index of a directory from eight on.
  host.files.AddFile(dir + "/NEWS.TXT", "");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dos::FindEntryCaseBlind(dir, "absent.txt"), "");
  EXPECT_EQ(dos::FindEntryCaseBlind(dir, "file_id.diz"), "FILE_ID.DIZ");
  EXPECT_EQ(dos::FindEntryCaseBlind(dir, "readme.TXT"), "Readme.txt");
  EXPECT_EQ(host.files.listings(dir), 1);
  host.files.AddFile(dir + "/Absent.Txt", "");
  EXPECT_EQ(dos::FindEntryCaseBlind(dir, "absent.txt"), "Absent.Txt");
  EXPECT_EQ(host.files.listings(dir), 1);
  host.files.LoseDirChanges();
  EXPECT_EQ(dos::FindEntryCaseBlind(dir, "absent.txt"), "Absent.Txt");
  EXPECT_EQ(host.files.listings(dir), 2);
  ASSERT_EQ(host.files.Rename(dir, "/srv/fido/old"), 0);
  host.files.AddFile(dir + "/other", "");
  EXPECT_EQ(dos::FindEntryCaseBlind(dir, "absent.txt"), "");
  EXPECT_EQ(host.files.listings(dir), 3);
}

TEST_F(DosPathTest, AMissTheIndexIsSureOfAsksNothing) {
  // The directory spelled as it is: the index is kept by host paths.
  const std::string dir = "/srv/fido/in";
  host.files.AddFile(dir + "/NEWS.TXT", "");  // eight entries: indexed
  int acts = 0;
  const auto open = [&](const std::string& path) {
    ++acts;
    return host.files.Exists(path) ? 0 : platform::kDosFileNotFound;
  };
  EXPECT_EQ(OnExistingFile("C:\\in\\files.bbs", open), platform::kDosFileNotFound);
  EXPECT_EQ(acts, 1) << "the first miss fills the index";
  EXPECT_EQ(OnExistingFile("C:\\in\\files.bbs", open), platform::kDosFileNotFound);
  EXPECT_EQ(acts, 1);
  std::string made;
  EXPECT_EQ(ToHostPath("C:\\in\\files.bbs", kNew, &made), 0);
  EXPECT_EQ(made, dir + "/files.bbs");
  EXPECT_EQ(ToHostPath("C:\\in\\FILES.bbs", kOld, &made), platform::kDosFileNotFound);
  // Made by someone else in another case: found again, as written first.
  host.files.AddFile(dir + "/FILES.BBS", "");
  EXPECT_EQ(OnExistingFile("C:\\in\\files.bbs", open), 0);
  EXPECT_EQ(acts, 3) << "as written, then the entry found";
  EXPECT_EQ(ToHostPath("C:\\in\\files.bbs", kNew, &made), 0);
  EXPECT_EQ(made, dir + "/FILES.BBS");
  EXPECT_EQ(host.files.listings(dir), 1);
}

}  // namespace
}  // namespace kalvrex::dos
