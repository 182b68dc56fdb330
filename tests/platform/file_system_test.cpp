// The same stories told to the host's file system, on a fresh temporary
// directory, and to the in-memory fake: the fake must fail where the host
// fails, with the same DOS numbers, or tests over it prove nothing.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos_error.h"
#include "platform/posix_file_system.h"
#include "test_disks.h"

namespace kalvrex::platform {
namespace {

using ::testing::UnorderedElementsAre;

using DiskFactory = std::unique_ptr<Disk> (*)();

// Each TEST_P runs once per factory, on a disk of its own, and works through the FileSystem
// interface and the hooks of Disk such as MakeReadOnly. A test added here has to hold for the real
// disk and the fake alike.
class FileSystemTest : public ::testing::TestWithParam<DiskFactory> {
 protected:
  // The check on the root is fatal because with an empty root At("x") would give "/x", a path at
  // the top of the host's real tree.
  void SetUp() override {
    disk_ = GetParam()();
    root_ = disk_->root();
    ASSERT_FALSE(root_.empty());
  }

  FileSystem& fs() { return disk_->files(); }
  std::string At(const std::string& name) { return root_ + "/" + name; }

  // Creates the file or empties an old one, then writes. The ASSERTs return from Put alone: the
  // calling test is marked as failed but goes on with its next line.
  void Put(const std::string& name, std::string_view bytes) {
    FileHandle handle = kNoFile;
    ASSERT_EQ(fs().Open(At(name), OpenMode::kCreate, &handle), 0) << name;
    ASSERT_EQ(fs().Write(handle, bytes), 0);
    ASSERT_EQ(fs().Close(handle), 0);
  }

  std::string Get(const std::string& name) {
    FileHandle handle = kNoFile;
    if (fs().Open(At(name), OpenMode::kRead, &handle) != 0) return "<none>";
    std::string bytes;
    char buffer[7];  // small on purpose: reads must go on where they stopped
    std::size_t got = 0;
    // A read at the end succeeds with got 0, which stops the loop: ten bytes come as 7, then 3,
    // then 0.
    while (fs().Read(handle, buffer, sizeof buffer, &got) == 0 && got > 0)
      bytes.append(buffer, got);
    fs().Close(handle);
    return bytes;
  }

  // Owns the file system that fs() hands out by reference, so no handle or reference may be used
  // past the end of the test.
  std::unique_ptr<Disk> disk_;
  std::string root_;
};

TEST_P(FileSystemTest, OpenFailsWithTheDosNumbers) {
  Put("file", "x");
  ASSERT_EQ(fs().MakeDir(At("dir")), 0);
  // A missing last part is "file not found"; a part before it that is missing or is a plain file
  // is "path not found", even when creating; a directory opened as a file is "access denied" in
  // each mode.
  struct {
    const char* name;
    OpenMode mode;
    int error;
  } const cases[] = {
      {"missing", OpenMode::kRead, kDosFileNotFound},
      {"missing", OpenMode::kReadWrite, kDosFileNotFound},
      {"nodir/missing", OpenMode::kRead, kDosPathNotFound},
      {"nodir/missing", OpenMode::kCreate, kDosPathNotFound},
      {"file/inside", OpenMode::kRead, kDosPathNotFound},
      {"file/inside", OpenMode::kCreate, kDosPathNotFound},
      {"dir", OpenMode::kRead, kDosAccessDenied},
      {"dir", OpenMode::kReadWrite, kDosAccessDenied},
      {"dir", OpenMode::kCreate, kDosAccessDenied},
  };
  for (const auto& c : cases) {
    // Starts as something other than kNoFile, so the check below shows that a failed Open resets
    // the handle instead of leaving it as it was.
    FileHandle handle = 1234;
    EXPECT_EQ(fs().Open(At(c.name), c.mode, &handle), c.error) << c.name;
    EXPECT_EQ(handle, kNoFile) << c.name;
  }
  // 300 bytes is over the 255 that a name may have on the usual Linux file systems; the host's
  // ENAMETOOLONG folds onto "path not found".
  FileHandle handle = kNoFile;
  EXPECT_EQ(fs().Open(At(std::string(300, 'n')), OpenMode::kCreate, &handle), kDosPathNotFound);
}

TEST_P(FileSystemTest, ReadOnlyFileIsRefusedEvenToRoot) {
  Put("locked", "keep me");
  disk_->MakeReadOnly(At("locked"));
  FileHandle handle = kNoFile;
  // Opening for update, creating over the file and removing it must each be refused. The Get after
  // them shows that the refused create did not empty the file first.
  EXPECT_EQ(fs().Open(At("locked"), OpenMode::kReadWrite, &handle), kDosAccessDenied);
  EXPECT_EQ(fs().Open(At("locked"), OpenMode::kCreate, &handle), kDosAccessDenied);
  EXPECT_EQ(fs().Remove(At("locked")), kDosAccessDenied);
  EXPECT_EQ(Get("locked"), "keep me");
  FileStatus status;
  ASSERT_EQ(fs().Stat(At("locked"), &status), 0);
  EXPECT_TRUE(status.read_only);
}

TEST_P(FileSystemTest, ReadWriteSeekTruncate) {
  Put("data", "0123456789");
  FileHandle handle = kNoFile;
  ASSERT_EQ(fs().Open(At("data"), OpenMode::kReadWrite, &handle), 0);
  std::uint64_t size = 0;
  ASSERT_EQ(fs().Size(handle, &size), 0);
  EXPECT_EQ(size, 10u);
  // From 8 the four bytes replace "89" and grow the file to 12, "01234567ABCD"; the cut to 11 then
  // drops the "D".
  ASSERT_EQ(fs().Seek(handle, 8), 0);
  ASSERT_EQ(fs().Write(handle, "ABCD"), 0);
  ASSERT_EQ(fs().Truncate(handle, 11), 0);
  char read[8] = {};
  std::size_t got = 0;
  // Only 5 of the 8 bytes asked for are left after offset 6: a short read is a success. At offset
  // 11, the end itself, it is a success with got 0.
  ASSERT_EQ(fs().ReadAt(handle, 6, read, sizeof read, &got), 0);
  EXPECT_EQ(std::string(read, got), "67ABC");
  ASSERT_EQ(fs().ReadAt(handle, 11, read, sizeof read, &got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(fs().Close(handle), 0);
  EXPECT_EQ(Get("data"), "01234567ABC");
  Put("data", "new");  // create empties an existing file
  EXPECT_EQ(Get("data"), "new");
}

// Shorter, as long as and longer than the stretch asked for: the size is
// right and what is read from there is the file's last bytes.
TEST_P(FileSystemTest, SeekBeforeEndGivesTheSizeAndTheTail) {
  struct Case {
    std::string contents;
    std::string tail;
  };
  const Case cases[] = {{"", ""}, {"abc", "abc"}, {"abcd", "abcd"}, {"0123456789", "6789"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    Put("data", c.contents);
    FileHandle handle = kNoFile;
    ASSERT_EQ(fs().Open(At("data"), OpenMode::kReadWrite, &handle), 0);
    // No case is 99 bytes long, so a call that leaves size unset is noticed.
    std::uint64_t size = 99;
    // The position becomes the size less 4, but not below 0: ten bytes give 6 and the tail "6789",
    // three bytes give 0 and the whole "abc".
    ASSERT_EQ(fs().SeekBeforeEnd(handle, 4, &size), 0);
    EXPECT_EQ(size, c.contents.size());
    // Room for twice the stretch, so that a position set too early would show as extra bytes in
    // front of the tail.
    std::string read(8, '\0');
    std::size_t got = 0;
    ASSERT_EQ(fs().Read(handle, read.data(), read.size(), &got), 0);
    EXPECT_EQ(read.substr(0, got), c.tail);
    ASSERT_EQ(fs().Close(handle), 0);
  }
}

// The log's way in: the size at the open and which file it is, writes at
// the end, after a look at the tail too, and what may not be written
// refused as for writing.
TEST_P(FileSystemTest, OpenToAppendGivesTheSizeAndWritesAtTheEnd) {
  Put("log", "0123456789");
  Put("other", "x");
  FileHandle handle = kNoFile;
  FileStatus opened;
  ASSERT_EQ(fs().OpenToAppend(At("log"), &handle, &opened), 0);
  EXPECT_EQ(opened.size, 10u);
  FileStatus by_path;
  FileStatus other;
  ASSERT_EQ(fs().Stat(At("log"), &by_path), 0);
  ASSERT_EQ(fs().Stat(At("other"), &other), 0);
  // Device and inode together identify a file whatever its path. The pair from the open must match
  // that of a Stat on the same name and differ from that of a neighbour.
  EXPECT_TRUE(opened.device == by_path.device && opened.inode == by_path.inode);
  EXPECT_FALSE(opened.device == other.device && opened.inode == other.inode);
  std::uint64_t size = 0;
  // No seek has been made yet, so "ab" landing behind the "9" shows that the open itself sets
  // writing at the end.
  ASSERT_EQ(fs().Write(handle, "ab"), 0);
  // The file is "0123456789ab" by now, 12 bytes, so the position goes to 8 and the read gives
  // "89ab".
  ASSERT_EQ(fs().SeekBeforeEnd(handle, 4, &size), 0);
  std::string tail(4, '\0');
  std::size_t got = 0;
  ASSERT_EQ(fs().Read(handle, tail.data(), tail.size(), &got), 0);
  EXPECT_EQ(tail.substr(0, got), "89ab");
  // The cut drops the "b". The read before it left the position at 12, past the new end, so the
  // seek to 11 comes before the "c" is written.
  ASSERT_EQ(fs().Truncate(handle, 11), 0);
  ASSERT_EQ(fs().Seek(handle, 11), 0);
  ASSERT_EQ(fs().Write(handle, "c"), 0);
  ASSERT_EQ(fs().Close(handle), 0);
  EXPECT_EQ(Get("log"), "0123456789ac");

  Put("locked", "x");
  disk_->MakeReadOnly(At("locked"));
  ASSERT_EQ(fs().MakeDir(At("dir")), 0);
  // Unlike kCreate, opening to append makes no file: a missing one stays an error. In each case
  // the handle must come back as kNoFile.
  for (const char* name : {"locked", "dir", "missing"}) {
    SCOPED_TRACE(name);
    handle = kNoFile;
    EXPECT_EQ(fs().OpenToAppend(At(name), &handle, &opened),
              std::string(name) == "missing" ? kDosFileNotFound : kDosAccessDenied);
    EXPECT_EQ(handle, kNoFile);
  }
}

TEST_P(FileSystemTest, ListsEntriesWithoutDots) {
  Put("a.hdr", "");
  ASSERT_EQ(fs().MakeDir(At("sub")), 0);
  // Making a directory that is already there is an error, not a quiet success.
  EXPECT_EQ(fs().MakeDir(At("sub")), kDosAccessDenied);
  std::vector<DirEntry> entries;
  ASSERT_EQ(fs().ListDir(root_, &entries), 0);
  std::vector<std::string> seen;
  // The slash marks a directory, so name and kind are compared in one go. The order is left open,
  // since a host directory lists its entries in no fixed order.
  for (const auto& entry : entries) seen.push_back(entry.name + (entry.is_dir ? "/" : ""));
  EXPECT_THAT(seen, UnorderedElementsAre("a.hdr", "sub/"));
  // A plain file in place of the directory is "path not found", a missing one "file not found";
  // ChangeDir makes the same distinction.
  EXPECT_EQ(fs().ListDir(At("a.hdr"), &entries), kDosPathNotFound);
  EXPECT_EQ(fs().ListDir(At("none"), &entries), kDosFileNotFound);
}

TEST_P(FileSystemTest, RemoveAndRename) {
  Put("old", "old bytes");
  Put("new", "new bytes");
  EXPECT_EQ(fs().Rename(At("new"), At("old")), 0);  // replaces, as the host does
  EXPECT_EQ(Get("old"), "new bytes");
  EXPECT_EQ(Get("new"), "<none>");
  EXPECT_EQ(fs().Remove(At("old")), 0);
  EXPECT_EQ(fs().Remove(At("old")), kDosFileNotFound);
  ASSERT_EQ(fs().MakeDir(At("dir")), 0);
  // Neither way of removing takes a directory, not even an empty one; RemoveScratch is the call
  // that does.
  EXPECT_EQ(fs().Remove(At("dir")), kDosAccessDenied);
  EXPECT_EQ(fs().RemoveOwn(At("dir")), kDosAccessDenied);
}

// The program's own file goes even when read-only, which Remove refuses.
TEST_P(FileSystemTest, RemoveOwnTakesAReadOnlyFile) {
  Put("own", "record");
  disk_->MakeReadOnly(At("own"));
  EXPECT_EQ(fs().Remove(At("own")), kDosAccessDenied);
  EXPECT_EQ(fs().RemoveOwn(At("own")), 0);
  EXPECT_EQ(Get("own"), "<none>");
  // Only the read-only state is overlooked: a file already gone and a missing directory on the way
  // are still reported, each with its own number.
  EXPECT_EQ(fs().RemoveOwn(At("own")), kDosFileNotFound);
  EXPECT_EQ(fs().RemoveOwn(At("none/own")), kDosPathNotFound);
}

// Scratch goes whatever its read-only bits, a directory with its tree.
TEST_P(FileSystemTest, RemoveScratchTakesAFileOrAWholeDirectory) {
  Put(".T.RAR.kit-Ab12Cd", "half");
  disk_->MakeReadOnly(At(".T.RAR.kit-Ab12Cd"));
  ASSERT_EQ(fs().MakeDir(At(".arj.kit-Zz99Yy")), 0);
  ASSERT_EQ(fs().MakeDir(At(".arj.kit-Zz99Yy/sub")), 0);
  Put(".arj.kit-Zz99Yy/member.arj", "copy");
  Put(".arj.kit-Zz99Yy/sub/member", "bytes");
  disk_->MakeReadOnly(At(".arj.kit-Zz99Yy/member.arj"));
  Put("kept", "kept");
  // A read-only file stands in the way both times, once as the scratch itself and once inside the
  // scratch tree, next to a subdirectory that is not empty.
  EXPECT_EQ(fs().RemoveScratch(At(".T.RAR.kit-Ab12Cd")), 0);
  EXPECT_EQ(fs().RemoveScratch(At(".arj.kit-Zz99Yy")), 0);
  std::vector<DirEntry> entries;
  ASSERT_EQ(fs().ListDir(root_, &entries), 0);
  // Fatal, because the next line reads entries[0]. The one entry left also shows that nothing
  // beside the scratch was taken.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "kept");
  EXPECT_EQ(fs().RemoveScratch(At(".arj.kit-Zz99Yy")), kDosFileNotFound);
}

TEST_P(FileSystemTest, ChangesTheCurrentDirectory) {
  Put("file", "");
  ASSERT_EQ(fs().MakeDir(At("sub")), 0);
  ASSERT_EQ(fs().ChangeDir(At("sub")), 0);
  EXPECT_EQ(fs().CurrentDir(), At("sub"));
  // At builds the path from the root, so this Put does not depend on the current directory; the
  // Open of "sub/inner" further down does, and works only after the step back up.
  Put("sub/inner", "relative");
  ASSERT_EQ(fs().ChangeDir(".."), 0);
  EXPECT_EQ(fs().CurrentDir(), root_);
  FileHandle handle = kNoFile;
  ASSERT_EQ(fs().Open("sub/inner", OpenMode::kRead, &handle), 0);
  fs().Close(handle);
  EXPECT_EQ(fs().ChangeDir(At("file")), kDosPathNotFound);
  EXPECT_EQ(fs().ChangeDir(At("none")), kDosFileNotFound);
  // Both failed changes must have left the current directory as it was.
  EXPECT_EQ(fs().CurrentDir(), root_);
}

// The index behind the case-blind lookup must never answer from a past
// state: what a child made or erased is seen by the very next lookup.
TEST_P(FileSystemTest, CaseBlindLookupSeesEveryChangeAtOnce) {
  Put("other", "");
  Put("made", "by the archiver");
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry,
            std::nullopt);  // fills the index
  EXPECT_EQ(fs().FindCaseBlind(root_, "OTHER", false).entry, "other");
  // The rename is made as by a child process, after the index was filled without this name, so an
  // index trusted as it stands would still answer that there is none.
  disk_->ChildRenames(At("made"), At("File_Id.Diz"));
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry, "File_Id.Diz");
  Put("FILE_ID.diz", "");  // this process's own change, earlier in byte order
  // Two entries match now and the first in byte order is the answer: at the second letter "I" is
  // 0x49 and "i" is 0x69, so "FILE_ID.diz" comes before "File_Id.Diz".
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry, "FILE_ID.diz");
  disk_->ChildRemoves(At("FILE_ID.diz"));
  // Losing the first match must bring back the second one, so an index has to account for more
  // than one entry under the same folded name.
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry, "File_Id.Diz");
  disk_->ChildRemoves(At("File_Id.Diz"));
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry, std::nullopt);
  EXPECT_EQ(fs().FindCaseBlind(root_, "OTHER", false).entry, "other");
}

// The path may come to lead to another directory: one moved away, another
// made in its place. The index of the old one must not answer for it.
TEST_P(FileSystemTest, CaseBlindLookupFollowsAReplacedDirectory) {
  ASSERT_EQ(fs().MakeDir(At("area")), 0);
  Put("area/Old.Txt", "");
  ASSERT_EQ(fs().MakeDir(At("next")), 0);
  Put("next/New.Txt", "");
  EXPECT_EQ(fs().FindCaseBlind(At("area"), "old.txt", false).entry, "Old.Txt");
  // After the two renames "area" leads to what was "next", and the directory already looked up is
  // reached as "moved". An index tied to the path alone would give Old.Txt for "area".
  disk_->ChildRenames(At("area"), At("moved"));
  disk_->ChildRenames(At("next"), At("area"));
  EXPECT_EQ(fs().FindCaseBlind(At("area"), "old.txt", false).entry, std::nullopt);
  EXPECT_EQ(fs().FindCaseBlind(At("area"), "new.txt", false).entry, "New.Txt");
  EXPECT_EQ(fs().FindCaseBlind(At("moved"), "old.txt", false).entry, "Old.Txt");
  EXPECT_EQ(fs().FindCaseBlind(At("gone"), "old.txt", false).entry, std::nullopt);
}

// The written return type gives both lambdas the signature DiskFactory points to; without it each
// would return a pointer to its own class and not convert. Names go by position: index 0 is "Host"
// and any other is "Fake", so a third disk needs a name of its own, as gtest wants them unique.
INSTANTIATE_TEST_SUITE_P(
    Disks, FileSystemTest,
    ::testing::Values([]() -> std::unique_ptr<Disk> { return std::make_unique<RealDisk>(); },
                      []() -> std::unique_ptr<Disk> { return std::make_unique<FakeDisk>(); }),
    [](const auto& param_info) { return std::string(param_info.index == 0 ? "Host" : "Fake"); });

}  // namespace
}  // namespace kalvrex::platform
