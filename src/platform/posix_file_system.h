#pragma once
// FileSystem over the POSIX calls of the running host. Failures come back as
// DOS error numbers (DosErrorFromErrno); the owner-write bit stands in for
// the DOS read-only attribute, so it holds even for root.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/name_index.h"
#include "platform/file_system.h"

namespace kalvrex::platform {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();

  int Stat(const std::string& path, FileStatus* status) override;
  bool Exists(const std::string& path) override;
  common::CaseBlindAnswer FindCaseBlind(const std::string& dir, std::string_view name,
                                        bool as_written_missing) override;
  bool KnownMissing(const std::string& dir, std::span<const std::string_view> names,
                    common::HeldHash held_hash) override;
  int ListDir(const std::string& path, std::vector<DirEntry>* entries) override;
  int MayUse(const std::string& path, Use use, bool* owned) override;
  int ForEachName(const std::string& path,
                  const std::function<void(const std::string& name)>& each) override;
  int MakeDir(const std::string& path) override;

  int Open(const std::string& path, OpenMode mode, FileHandle* handle) override;
  // The size from the look the open takes anyway.
  int OpenSized(const std::string& path, OpenMode mode, FileHandle* handle,
                std::uint64_t* size) override;
  int Read(FileHandle handle, char* buffer, std::size_t size, std::size_t* got) override;
  // One pread, which leaves the position alone.
  int ReadAt(FileHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
             std::size_t* got) override;
  int Write(FileHandle handle, std::string_view data) override;
  int Seek(FileHandle handle, std::uint64_t offset) override;
  int Size(FileHandle handle, std::uint64_t* size) override;
  int SizeAndReadOnly(FileHandle handle, std::uint64_t* size, bool* read_only) override;
  int SeekBeforeEnd(FileHandle handle, std::uint64_t back, std::uint64_t* size) override;
  int OpenToAppend(const std::string& path, FileHandle* handle, FileStatus* opened) override;
  int Truncate(FileHandle handle, std::uint64_t size) override;
  int Close(FileHandle handle) override;
  int Sync(FileHandle handle) override;
  int SyncDir(const std::string& path) override;

  bool HasOtherWriter(const std::string& path) override;
  Lease TakeReadLease(const std::string& path, FileHandle* lease) override;
  bool LeaseBroken(FileHandle lease) override;
  void ReleaseLease(FileHandle lease) override;
  int Remove(const std::string& path) override;
  int RemoveOwn(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RemoveScratch(const std::string& path) override;

  int ChangeDir(const std::string& path) override;
  const std::string& CurrentDir() override;

  int Lock(const std::string& path, bool wait, FileHandle* lock) override;
  int LockDir(const std::string& path, bool wait, FileHandle* lock) override;
  int Unlock(FileHandle lock) override;

 private:
  // Takes the lock on fd, which it keeps or closes.
  int LockOpened(int fd, const std::string& path, bool wait, FileHandle* lock);

  std::unique_ptr<common::DirWatcher> watcher_;
  common::CaseBlindIndex index_;
  // The plain absolute path it was entered by, else asked of the host once
  // per change: relative lookups need it constantly.
  std::optional<std::string> cwd_;
  // The locks held, by the path each was taken on: a directory's lock is a
  // descriptor of it that its sync can use, where opening it again costs
  // two calls more.
  std::vector<std::pair<FileHandle, std::string>> locks_;
};

// The file system of the running host; handles are the host's descriptors.
std::unique_ptr<FileSystem> MakePosixFileSystem();

}  // namespace kalvrex::platform
