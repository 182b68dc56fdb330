#pragma once
// Files and directories, at the host's level: host paths, no DOS rules.
// dos_path and text_file put the DOS rules on top, so the same rules run
// over the real disk and over the in-memory fake of the tests.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/name_index.h"

namespace kalvrex::platform {

struct DirEntry {
  std::string name;  // host bytes, as the directory holds them
  bool is_dir = false;
};

struct FileStatus {
  bool is_dir = false;
  bool is_special = false;  // neither a regular file nor a directory: a FIFO, a device
  bool read_only = false;   // owner-write bit clear: the DOS read-only attribute
  std::uint64_t size = 0;
  bool executable = false;  // a regular file that this process may run
  // Which file it is and when it last changed, to know it again unchanged.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;  // since the epoch
};

// The same file, unchanged: device, inode, size and modification time.
inline bool SameFile(const FileStatus& a, const FileStatus& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified_ns == b.modified_ns;
}

// What a look at the rights asks of a file or a directory: reading, or
// reading and changing; a directory is also entered and searched.
enum class Use { kRead, kChange };

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write, positioned at 0
  kCreate,     // create or empty, read and write
};

using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Every path is a host path ('/' separated); a relative one is relative to
// CurrentDir(). Every result is 0 or a DOS error number (dos_error.h).
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Stat(const std::string& path, FileStatus* status) = 0;
  // Whether anything of that name is there; no error detail, so one look.
  virtual bool Exists(const std::string& path) = 0;
  // The entry of dir that name matches as DOS matches names: the exact name,
  // the all-capitals one, else the first case-blind match in byte order.
  // Kept exact at a cost that does not grow with the directory where the
  // host reports changes; nothing when no entry matches.
  // A caller that has just found the name as written missing in dir says
  // so, and that spelling is not looked for again.
  virtual common::CaseBlindAnswer FindCaseBlind(const std::string& dir, std::string_view name,
                                                bool as_written_missing) = 0;
  // True only when the host's exact index of dir says that no entry there
  // matches name case-blind, so the name may be taken as missing without a
  // look; false says nothing (no index is kept of dir, or one may match).
  virtual bool KnownMissing(const std::string& /*dir*/, std::span<const std::string_view> /*names*/,
                            common::HeldHash /*held_hash*/) {
    return false;
  }
  // Entries other than "." and "..", in the directory's own order.
  virtual int ListDir(const std::string& path, std::vector<DirEntry>* entries) = 0;
  // Whether the user this process runs as may use the file or directory so,
  // by the host's rights for its effective ids (root's included): 0, 5 when
  // refused, or the error of the look; *owned says whether that user owns
  // it. The owner-write bit's DOS meaning is Stat's read_only, not this.
  virtual int MayUse(const std::string& path, Use use, bool* owned) = 0;
  // ListDir's names one by one, without holding them all: a large inbound's
  // listing costs more memory than the rest of a run.
  virtual int ForEachName(const std::string& path,
                          const std::function<void(const std::string& name)>& each) {
    std::vector<DirEntry> entries;
    if (const int err = ListDir(path, &entries)) return err;
    for (const DirEntry& entry : entries) each(entry.name);
    return 0;
  }
  virtual int MakeDir(const std::string& path) = 0;

  // Opening a read-only file for writing, or a directory at all, fails with 5.
  virtual int Open(const std::string& path, OpenMode mode, FileHandle* handle) = 0;
  // Open, and the size of what it opened.
  virtual int OpenSized(const std::string& path, OpenMode mode, FileHandle* handle,
                        std::uint64_t* size) {
    *size = 0;
    if (const int err = Open(path, mode, handle)) return err;
    const int err = Size(*handle, size);
    if (err != 0) {
      Close(*handle);
      *handle = kNoFile;
    }
    return err;
  }
  // *got is 0 at the end of the file.
  virtual int Read(FileHandle handle, char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes all of data or fails (101 on a full disk).
  virtual int Write(FileHandle handle, std::string_view data) = 0;
  virtual int Seek(FileHandle handle, std::uint64_t offset) = 0;
  // Read from offset; where the file is positioned afterwards is unsaid.
  virtual int ReadAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got) {
    *got = 0;
    if (const int err = Seek(handle, offset)) return err;
    return Read(handle, buffer, size, got);
  }
  virtual int Size(FileHandle handle, std::uint64_t* size) = 0;
  // The size, and whether the file is read-only now: a file held open
  // since before its read-only bit was set takes no more writes, as an
  // open for writing then would take none. One look.
  virtual int SizeAndReadOnly(FileHandle handle, std::uint64_t* size, bool* read_only) {
    *read_only = false;
    return Size(handle, size);
  }
  // Positions the file `back` bytes before its end, or at its start when it
  // is shorter, and gives its size: what an append that reads the tail needs.
  virtual int SeekBeforeEnd(FileHandle handle, std::uint64_t back, std::uint64_t* size) {
    if (const int err = Size(handle, size)) return err;
    return Seek(handle, *size - std::min(*size, back));
  }
  // An existing file opened as kReadWrite opens it, positioned at its end
  // for appending (a caller that moves it moves back before it writes).
  // *opened is the file that was opened, as Stat tells it: its size at the
  // open, and which file it is, so a caller that keeps it open can tell
  // whether the path still leads there.
  virtual int OpenToAppend(const std::string& path, FileHandle* handle, FileStatus* opened) {
    if (const int err = Open(path, OpenMode::kReadWrite, handle)) return err;
    std::uint64_t size = 0;
    int err = SeekBeforeEnd(*handle, 0, &size);
    if (err == 0) err = Stat(path, opened);
    if (err != 0) {
      Close(*handle);
      *handle = kNoFile;
    }
    opened->size = size;
    return err;
  }
  virtual int Truncate(FileHandle handle, std::uint64_t size) = 0;
  virtual int Close(FileHandle handle) = 0;
  // The file's bytes on the disk before it returns, so a power cut keeps
  // them; and the directory's names (one made, renamed, erased) likewise.
  virtual int Sync(FileHandle handle) {
    (void)handle;
    return 0;
  }
  virtual int SyncDir(const std::string& path) {
    (void)path;
    return 0;
  }

  // True when another process has the regular file open for writing, as a
  // mailer has a file it is still receiving. Where the host cannot tell
  // (another owner's file, a network file system) the file is complete.
  virtual bool HasOtherWriter(const std::string& path) {
    (void)path;
    return false;
  }

  // A read lease on the file, held from now until ReleaseLease, so that a
  // process opening it for writing meanwhile is seen (LeaseBroken). *lease
  // is the file open for reading, which the holder may read.
  // kOtherWriter: one has it open for writing now. kNone: the host gives no
  // lease here (not the file's owner, a network file system).
  enum class Lease { kHeld, kOtherWriter, kNone };
  virtual Lease TakeReadLease(const std::string& path, FileHandle* lease) {
    *lease = kNoFile;
    return HasOtherWriter(path) ? Lease::kOtherWriter : Lease::kNone;
  }
  virtual bool LeaseBroken(FileHandle lease) {
    (void)lease;
    return false;
  }
  virtual void ReleaseLease(FileHandle lease) { (void)lease; }

  // Erasing a read-only file fails with 5, as on DOS; so does erasing, or
  // opening for writing, a name that is a symbolic link: nothing is ever
  // written through a link that a stranger may have put in a directory.
  virtual int Remove(const std::string& path) = 0;
  // A file of the program's own making, erased in one step whatever its
  // read-only bit; a link goes itself, a directory is refused with 5.
  virtual int RemoveOwn(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Scratch that a helper program made and did not live to remove: a
  // regular file, or a directory with all it holds, goes whatever its
  // read-only bits; a link inside goes itself and its target stays. A path
  // that is a link, or neither a file nor a directory, is refused (5).
  virtual int RemoveScratch(const std::string& path) = 0;

  // The process's current directory: children inherit it.
  virtual int ChangeDir(const std::string& path) = 0;
  // Absolute host path, without a final '/' (except the root itself), as it
  // was when it became current; empty when it could not be told then. The
  // text lasts until the next ChangeDir.
  virtual const std::string& CurrentDir() = 0;

  // An advisory lock, exclusive between processes, on a directory or a file
  // (a missing file is created empty; a file behind a final link is
  // refused with 5, a directory behind one is locked), held until Unlock;
  // children never inherit it. wait false: a lock held elsewhere fails at
  // once with 33.
  virtual int Lock(const std::string& path, bool wait, FileHandle* lock) = 0;
  // The same on a directory that is there (a link to one is followed);
  // nothing is made: a missing one, or a file, fails as the open does.
  virtual int LockDir(const std::string& path, bool wait, FileHandle* lock) = 0;
  virtual int Unlock(FileHandle lock) = 0;
};

}  // namespace kalvrex::platform
