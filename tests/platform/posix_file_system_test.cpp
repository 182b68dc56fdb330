// The host's file system alone: what only a real disk, real links, real
// FIFOs and real users show.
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

// Entered by a plain name, a directory keeps that name, through a link as a
// shell's PWD does; "." or ".." on the way leaves the answer to the host.
TEST(PosixFileSystem, TheCurrentDirectoryKeepsThePlainNameItWasEnteredBy) {
  RealDisk disk;
  const std::string root = disk.root();
  FileSystem& files = disk.files();
  std::filesystem::create_directories(root + "/real/area");
  std::filesystem::create_directory_symlink(root + "/real", root + "/linked");
  ASSERT_EQ(files.ChangeDir(root + "/linked/area"), 0);
  EXPECT_EQ(files.CurrentDir(), root + "/linked/area");
  ASSERT_EQ(files.ChangeDir(root + "/linked/area/.."), 0);
  EXPECT_EQ(files.CurrentDir(), root + "/real");
  ASSERT_EQ(files.ChangeDir("area"), 0);
  EXPECT_EQ(files.CurrentDir(), root + "/real/area");
  ASSERT_EQ(files.ChangeDir(root + "/linked/"), 0);
  EXPECT_EQ(files.CurrentDir(), root + "/real");
  // A failed change leaves the name it had.
  ASSERT_EQ(files.ChangeDir(root + "/linked/area"), 0);
  EXPECT_NE(files.ChangeDir(root + "/none"), 0);
  EXPECT_EQ(files.CurrentDir(), root + "/linked/area");
}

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

// A full disk: the host's /dev/full refuses every write with ENOSPC.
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
