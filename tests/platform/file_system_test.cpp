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
#include "support/fake_file_system.h"

namespace kalvrex::platform {
namespace {

using ::testing::UnorderedElementsAre;

class Disk {
 public:
  virtual ~Disk() = default;
  virtual FileSystem& files() = 0;
  virtual std::string root() = 0;  // an empty directory of the test's own
  virtual void MakeReadOnly(const std::string& path) = 0;
  // A change made by another process, as an archiver makes it, done and
  // over (the child has been waited for) when this returns.
  virtual void ChildRenames(const std::string& from, const std::string& to) = 0;
  virtual void ChildRemoves(const std::string& path) = 0;
};

class RealDisk : public Disk {
 public:
  RealDisk() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/kalvrex-fs-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) root_ = std::filesystem::canonical(pattern);
    old_cwd_ = std::filesystem::current_path();
  }
  ~RealDisk() override {
    std::filesystem::current_path(old_cwd_);
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }
  FileSystem& files() override { return files_; }
  std::string root() override { return root_; }
  void MakeReadOnly(const std::string& path) override { ::chmod(path.c_str(), 0444); }
  void ChildRenames(const std::string& from, const std::string& to) override {
    InChild([&] { return ::rename(from.c_str(), to.c_str()) == 0; });
  }
  void ChildRemoves(const std::string& path) override {
    InChild([&] { return ::unlink(path.c_str()) == 0; });
  }

 private:
  template <typename Change>
  static void InChild(const Change& change) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(change() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string root_;
  std::filesystem::path old_cwd_;
  PosixFileSystem files_;
};

class FakeDisk : public Disk {
 public:
  FakeDisk() { files_.AddDir("/tmp/root"); }
  FileSystem& files() override { return files_; }
  std::string root() override { return "/tmp/root"; }
  void MakeReadOnly(const std::string& path) override { files_.SetReadOnly(path, true); }
  void ChildRenames(const std::string& from, const std::string& to) override {
    ASSERT_EQ(files_.Rename(from, to), 0);
  }
  void ChildRemoves(const std::string& path) override { ASSERT_EQ(files_.Remove(path), 0); }

 private:
  fakes::FakeFileSystem files_;
};

using DiskFactory = std::unique_ptr<Disk> (*)();

class FileSystemTest : public ::testing::TestWithParam<DiskFactory> {
 protected:
  void SetUp() override {
    disk_ = GetParam()();
    root_ = disk_->root();
    ASSERT_FALSE(root_.empty());
  }

  FileSystem& fs() { return disk_->files(); }
  std::string At(const std::string& name) { return root_ + "/" + name; }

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
    while (fs().Read(handle, buffer, sizeof buffer, &got) == 0 && got > 0)
      bytes.append(buffer, got);
    fs().Close(handle);
    return bytes;
  }

  std::unique_ptr<Disk> disk_;
  std::string root_;
};

TEST_P(FileSystemTest, OpenFailsWithTheDosNumbers) {
  Put("file", "x");
  ASSERT_EQ(fs().MakeDir(At("dir")), 0);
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
    FileHandle handle = 1234;
    EXPECT_EQ(fs().Open(At(c.name), c.mode, &handle), c.error) << c.name;
    EXPECT_EQ(handle, kNoFile) << c.name;
  }
  FileHandle handle = kNoFile;
  EXPECT_EQ(fs().Open(At(std::string(300, 'n')), OpenMode::kCreate, &handle), kDosPathNotFound);
}

TEST_P(FileSystemTest, ReadOnlyFileIsRefusedEvenToRoot) {
  Put("locked", "keep me");
  disk_->MakeReadOnly(At("locked"));
  FileHandle handle = kNoFile;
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
  ASSERT_EQ(fs().Seek(handle, 8), 0);
  ASSERT_EQ(fs().Write(handle, "ABCD"), 0);
  ASSERT_EQ(fs().Truncate(handle, 11), 0);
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
    std::uint64_t size = 99;
    ASSERT_EQ(fs().SeekBeforeEnd(handle, 4, &size), 0);
    EXPECT_EQ(size, c.contents.size());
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
  EXPECT_TRUE(opened.device == by_path.device && opened.inode == by_path.inode);
  EXPECT_FALSE(opened.device == other.device && opened.inode == other.inode);
  std::uint64_t size = 0;
  ASSERT_EQ(fs().Write(handle, "ab"), 0);
  ASSERT_EQ(fs().SeekBeforeEnd(handle, 4, &size), 0);
  std::string tail(4, '\0');
  std::size_t got = 0;
  ASSERT_EQ(fs().Read(handle, tail.data(), tail.size(), &got), 0);
  EXPECT_EQ(tail.substr(0, got), "89ab");
  ASSERT_EQ(fs().Truncate(handle, 11), 0);
  ASSERT_EQ(fs().Seek(handle, 11), 0);
  ASSERT_EQ(fs().Write(handle, "c"), 0);
  ASSERT_EQ(fs().Close(handle), 0);
  EXPECT_EQ(Get("log"), "0123456789ac");

  Put("locked", "x");
  disk_->MakeReadOnly(At("locked"));
  ASSERT_EQ(fs().MakeDir(At("dir")), 0);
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
  EXPECT_EQ(fs().MakeDir(At("sub")), kDosAccessDenied);
  std::vector<DirEntry> entries;
  ASSERT_EQ(fs().ListDir(root_, &entries), 0);
  std::vector<std::string> seen;
  for (const auto& entry : entries) seen.push_back(entry.name + (entry.is_dir ? "/" : ""));
  EXPECT_THAT(seen, UnorderedElementsAre("a.hdr", "sub/"));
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
  EXPECT_EQ(fs().Remove(At("dir")), kDosAccessDenied);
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
  EXPECT_EQ(fs().RemoveScratch(At(".T.RAR.kit-Ab12Cd")), 0);
  EXPECT_EQ(fs().RemoveScratch(At(".arj.kit-Zz99Yy")), 0);
  std::vector<DirEntry> entries;
  ASSERT_EQ(fs().ListDir(root_, &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "kept");
  EXPECT_EQ(fs().RemoveScratch(At(".arj.kit-Zz99Yy")), kDosFileNotFound);
}

TEST_P(FileSystemTest, ChangesTheCurrentDirectory) {
  Put("file", "");
  ASSERT_EQ(fs().MakeDir(At("sub")), 0);
  ASSERT_EQ(fs().ChangeDir(At("sub")), 0);
  EXPECT_EQ(fs().CurrentDir(), At("sub"));
  Put("sub/inner", "relative");
  ASSERT_EQ(fs().ChangeDir(".."), 0);
  EXPECT_EQ(fs().CurrentDir(), root_);
  FileHandle handle = kNoFile;
  ASSERT_EQ(fs().Open("sub/inner", OpenMode::kRead, &handle), 0);
  fs().Close(handle);
  EXPECT_EQ(fs().ChangeDir(At("file")), kDosPathNotFound);
  EXPECT_EQ(fs().ChangeDir(At("none")), kDosFileNotFound);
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
  disk_->ChildRenames(At("made"), At("File_Id.Diz"));
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry, "File_Id.Diz");
  Put("FILE_ID.diz", "");  // this process's own change, earlier in byte order
  EXPECT_EQ(fs().FindCaseBlind(root_, "file_id.diz", false).entry, "FILE_ID.diz");
  disk_->ChildRemoves(At("FILE_ID.diz"));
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
  disk_->ChildRenames(At("area"), At("moved"));
  disk_->ChildRenames(At("next"), At("area"));
  EXPECT_EQ(fs().FindCaseBlind(At("area"), "old.txt", false).entry, std::nullopt);
  EXPECT_EQ(fs().FindCaseBlind(At("area"), "new.txt", false).entry, "New.Txt");
  EXPECT_EQ(fs().FindCaseBlind(At("moved"), "old.txt", false).entry, "Old.Txt");
  EXPECT_EQ(fs().FindCaseBlind(At("gone"), "old.txt", false).entry, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, FileSystemTest,
    ::testing::Values([]() -> std::unique_ptr<Disk> { return std::make_unique<RealDisk>(); },
                      []() -> std::unique_ptr<Disk> { return std::make_unique<FakeDisk>(); }),
    [](const auto& param_info) { return std::string(param_info.index == 0 ? "Host" : "Fake"); });

// A full disk: the host's /dev/full refuses every write with ENOSPC.
// Only regular files are read, and no open waits: a FIFO has no writer
// here, and a device under a header's name would never end.
TEST(PosixFileSystem, OnlyRegularFilesAreReadAndOpeningNeverBlocks) {
  RealDisk disk;
  const std::string fifo = disk.root() + "/F.HDR";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string zero = disk.root() + "/Z.HDR";
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string text = disk.root() + "/T.HDR";
  ASSERT_EQ(::close(::open(text.c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  const std::string linked = disk.root() + "/L.HDR";
  std::filesystem::create_symlink(text, linked);
  FileHandle handle = kNoFile;
  for (const std::string& refused : {fifo, zero, disk.root()}) {
    EXPECT_EQ(disk.files().Open(refused, OpenMode::kRead, &handle), kDosAccessDenied) << refused;
  }
  FileStatus status;
  ASSERT_EQ(disk.files().Stat(fifo, &status), kDosOk);
  EXPECT_TRUE(status.is_special);
  ASSERT_EQ(disk.files().Open(linked, OpenMode::kRead, &handle), kDosOk) << "a link to a file";
  char byte = 0;
  std::size_t got = 1;
  EXPECT_EQ(disk.files().Read(handle, &byte, 1, &got), kDosOk);
  EXPECT_EQ(got, 0u) << "an empty file reads as its end";
  disk.files().Close(handle);
}

// Nothing is created, replaced, appended to or erased through a final link:
// a stranger's link would make the program empty a file outside the tree.
TEST(PosixFileSystem, NothingIsWrittenOrErasedThroughAFinalLink) {
  RealDisk disk;
  const std::string outside = disk.root() + "/outside";
  std::filesystem::create_directory(disk.root() + "/in");
  {
    FileHandle handle = kNoFile;
    ASSERT_EQ(disk.files().Open(outside, OpenMode::kCreate, &handle), kDosOk);
    ASSERT_EQ(disk.files().Write(handle, "precious"), kDosOk);
    disk.files().Close(handle);
  }
  const std::string link = disk.root() + "/in/files.bbs";
  std::filesystem::create_symlink("../outside", link);
  const std::string dangling = disk.root() + "/in/file_id.diz";
  std::filesystem::create_symlink("../nowhere", dangling);
  FileHandle handle = kNoFile;
  EXPECT_EQ(disk.files().Open(link, OpenMode::kReadWrite, &handle), kDosAccessDenied);
  EXPECT_EQ(disk.files().Open(link, OpenMode::kCreate, &handle), kDosAccessDenied);
  EXPECT_EQ(disk.files().Open(dangling, OpenMode::kCreate, &handle), kDosAccessDenied);
  EXPECT_FALSE(std::filesystem::exists(disk.root() + "/nowhere"));
  EXPECT_EQ(disk.files().Remove(link), kDosAccessDenied);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  FileStatus status;
  ASSERT_EQ(disk.files().Stat(outside, &status), kDosOk);
  EXPECT_EQ(status.size, 8u);
  // Links among the directories of a path are followed as usual.
  std::filesystem::create_directory_symlink(disk.root() + "/in", disk.root() + "/via");
  EXPECT_EQ(disk.files().Open(disk.root() + "/via/new.txt", OpenMode::kCreate, &handle), kDosOk);
  disk.files().Close(handle);
}

// The home's lock is on its log: a stranger's link there must not make the
// lock create a file at the link's target, nor lock a file outside the tree.
// A directory reached through a link (an echo area linked elsewhere) is
// locked as the directory.
TEST(PosixFileSystem, ALockNeverFollowsAFinalLinkToAFile) {
  RealDisk disk;
  const std::string root = disk.root();
  std::filesystem::create_directory(root + "/area");
  std::filesystem::create_symlink(root + "/nowhere", root + "/dangling.log");
  std::filesystem::create_symlink(root + "/area", root + "/linked-area");
  const std::string outside = root + "/outside.txt";
  ASSERT_EQ(::close(::open(outside.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)), 0);
  std::filesystem::create_symlink(outside, root + "/linked.log");
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"dangling.log", kDosAccessDenied},
      {"linked.log", kDosAccessDenied},
      {"linked-area", kDosOk},
      {"new.log", kDosOk},
  };
  for (const auto& c : cases) {
    FileHandle lock = kNoFile;
    EXPECT_EQ(disk.files().Lock(root + "/" + c.name, false, &lock), c.error) << c.name;
    if (lock != kNoFile) {
      EXPECT_EQ(disk.files().Unlock(lock), kDosOk) << c.name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/nowhere")) << "nothing made at the target";
  EXPECT_TRUE(std::filesystem::is_regular_file(root + "/new.log")) << "a missing file is made";
  // The directory itself was locked: a lock on it now has to wait.
  const int held = ::open((root + "/area").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  FileHandle lock = kNoFile;
  EXPECT_EQ(disk.files().Lock(root + "/linked-area", false, &lock), kDosLockViolation);
  ::close(held);
}

// A link named like scratch is no scratch: it is refused and what it
// leads to stays; a link inside a scratch directory goes alone.
TEST(PosixFileSystem, RemoveScratchFollowsNoLink) {
  RealDisk disk;
  const std::string outside = disk.root() + "/outside";
  std::filesystem::create_directory(outside);
  std::ofstream(outside + "/keep.txt") << "keep";
  const std::string link = disk.root() + "/.DOCS.ZIP.kit-Ab12Cd";
  std::filesystem::create_directory_symlink(outside, link);
  EXPECT_EQ(disk.files().RemoveScratch(link), kDosAccessDenied);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  const std::string dir = disk.root() + "/.arj.kit-Zz99Yy";
  std::filesystem::create_directory(dir);
  std::filesystem::create_directory_symlink(outside, dir + "/out");
  EXPECT_EQ(disk.files().RemoveScratch(dir), kDosOk);
  EXPECT_FALSE(std::filesystem::exists(dir));
  EXPECT_TRUE(std::filesystem::exists(outside + "/keep.txt"));
}

// A mailer still receiving a file holds it open for writing; a read lease
// tells. As the file's owner (or root) the lease can be tried.
TEST(PosixFileSystem, AWriterStillAtAFileIsSeen) {
  RealDisk disk;
  const std::string file = disk.root() + "/NEWS.TXT";
  const int writer = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(writer, 0);
  EXPECT_TRUE(disk.files().HasOtherWriter(file));
  ::close(writer);
  EXPECT_FALSE(disk.files().HasOtherWriter(file));
  const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(disk.files().HasOtherWriter(file)) << "a reader is no writer";
  ::close(reader);
  EXPECT_FALSE(disk.files().HasOtherWriter(disk.root() + "/missing"));
}

TEST(PosixFileSystem, FullDiskGivesDiskWriteError) {
  PosixFileSystem files;
  FileHandle handle = kNoFile;
  if (files.Open("/dev/full", OpenMode::kReadWrite, &handle) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(files.Write(handle, "line\r\n"), kDosDiskWrite);
  files.Close(handle);
}

// Permission bits stop nobody as root, so the refusal is shown by a child
// that gives up root first (nobody's ids), or by this process when not root.
TEST(PosixFileSystem, ClosedDirectoryGivesAccessDenied) {
  RealDisk disk;
  const std::string dir = disk.root() + "/closed";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(::close(::open((dir + "/file").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
  ASSERT_EQ(::chmod(disk.root().c_str(), 0755), 0);
  auto refusal = [&dir] {
    PosixFileSystem files;
    FileHandle handle = kNoFile;
    std::vector<DirEntry> entries;
    return files.Open(dir + "/file", OpenMode::kRead, &handle) == kDosAccessDenied &&
           files.ListDir(dir, &entries) == kDosAccessDenied;
  };
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(dir.c_str(), 0), 0);
    EXPECT_TRUE(refusal());
    ::chmod(dir.c_str(), 0700);
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                         ::setresuid(65534, 65534, 65534) == 0;
    ::_exit(!dropped ? 2 : refusal() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused, 2: could not give up root";
}

// The rights of the user the process runs as, by its effective ids: root's
// directory is readable and not writable for nobody, and not nobody's; the
// owner's own is both and its own.
TEST(PosixFileSystem, RightsAreThoseOfTheEffectiveUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's directory needs root";
  RealDisk disk;
  const std::string dir = disk.root() + "/roots";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(disk.root().c_str(), 0755), 0);
  bool owned = false;
  PosixFileSystem files;
  EXPECT_EQ(files.MayUse(dir, Use::kChange, &owned), kDosOk);
  EXPECT_TRUE(owned);
  EXPECT_EQ(files.MayUse(dir + "/missing", Use::kRead, &owned), kDosFileNotFound);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool dropped = ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                         ::setresuid(65534, 65534, 65534) == 0;
    if (!dropped) ::_exit(2);
    PosixFileSystem as_nobody;
    bool nobody_owns = true;
    const bool reads = as_nobody.MayUse(dir, Use::kRead, &nobody_owns) == kDosOk && !nobody_owns;
    const bool refused = as_nobody.MayUse(dir, Use::kChange, &nobody_owns) == kDosAccessDenied;
    ::_exit(reads && refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong rights, 2: could not give up root";
}

}  // namespace
}  // namespace kalvrex::platform
