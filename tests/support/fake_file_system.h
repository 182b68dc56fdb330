#pragma once
// An in-memory FileSystem for the unit tests: a map of absolute host paths to
// files and directories, its own current directory, and faults on demand
// (the Nth write fails, an open fails), so that a full disk or a refused
// file can be shown without touching the real one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/dir_watch.h"
#include "common/name_index.h"
#include "platform/file_system.h"

namespace kalvrex::fakes {

class FakeFileSystem : public platform::FileSystem {
 public:
  FakeFileSystem();  // just "/", which is current
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // Set-up. Paths are host paths, relative ones to the current directory;
  // missing parent directories are made.
  void AddFile(const std::string& path, std::string_view bytes);
  void AddDir(const std::string& path);
  void SetReadOnly(const std::string& path, bool read_only);
  // The rights of the user the code runs as: refused a use of the path
  // (refusing reading refuses changing too), or not its owner.
  void RefuseUse(const std::string& path, platform::Use use);
  void SetOwned(const std::string& path, bool owned);
  // Every change of a file moves its modification time on by one
  // nanosecond of a count shared by all fakes; a test may set it.
  void SetModified(const std::string& path, std::int64_t epoch_ns);

  bool Exists(const std::string& path) const;
  bool IsDir(const std::string& path) const;
  // The bytes of a file; empty for a directory or a missing name.
  std::string Contents(const std::string& path) const;
  // Names in the directory, sorted: what a listing shows.
  std::vector<std::string> Names(const std::string& dir) const;

  // Faults. Write calls are counted from now on: the nth one (1 is the next)
  // fails with dos_error and writes nothing. FailWritesFrom makes every
  // later one fail too, as a full disk does.
  void FailNthWrite(int n, int dos_error);
  void FailWritesFrom(int n, int dos_error);
  // The nth write puts down only its first `kept` bytes, then fails, as a
  // disk that fills up in the middle of a write.
  void CutNthWrite(int n, std::size_t kept, int dos_error);
  // Any other call by kind, SQLite's way: calls of that kind are counted
  // from now on, and the nth one (1 is the next) fails with dos_error and
  // does nothing; and_later makes every one after it fail too.
  enum class Call {
    kOpen,
    kRead,
    kSeek,
    kSize,
    kTruncate,
    kClose,
    kRemove,
    kRename,
    kLock,
    kUnlock,
    kSync
  };
  void FailNthCall(Call call, int n, int dos_error, bool and_later = false);
  // A pause in the code under test: the action runs at the start of the
  // nth call of that kind from now on, as another process would act there
  // (a mailer renaming a file into place).
  void BeforeNthCall(Call call, int n, std::function<void()> action);

  // Another process has the file open for writing (a mailer receiving it).
  void SetBeingWritten(const std::string& path, bool writing);
  // Every Open of the path fails with dos_error; 0 lifts the fault.
  void FailOpen(const std::string& path, int dos_error);

  // Change reports for the case-blind index: off, as where the host has no
  // notification, every miss lists; LoseDirChanges makes the next look at
  // the queue find it overflowed.
  void SetDirWatchAvailable(bool available) { watch_available_ = available; }
  void LoseDirChanges() { changes_lost_ = true; }
  // How often the directory was listed, by ListDir or by the index.
  int listings(const std::string& dir) const;
  // Locks: a path held by another process makes a lock without waiting
  // fail with 33; one that waits gets it (the other run ended).
  void HoldElsewhere(const std::string& path);
  // "lock P", "wait P" (a lock that had to wait), "unlock P", in order.
  const std::vector<std::string>& lock_events() const { return lock_events_; }
  std::size_t held_locks() const { return locks_.size(); }

  // What the code under test did.
  int write_calls() const { return write_calls_; }
  // How often HasOtherWriter was asked, of any path.
  int writer_checks() const { return writer_checks_; }
  const std::vector<std::string>& removed() const { return removed_; }
  // "sync PATH" of a file, "syncdir PATH" of a directory, in order.
  const std::vector<std::string>& syncs() const { return syncs_; }
  std::size_t open_files() const { return open_.size(); }
  // The same but for the handles open on path (a file a run holds open).
  std::size_t open_files_but(const std::string& path) const;

  int Stat(const std::string& path, platform::FileStatus* status) override;
  bool Exists(const std::string& path) override;
  common::CaseBlindAnswer FindCaseBlind(const std::string& dir, std::string_view name,
                                        bool as_written_missing) override;
  // The host's answer, by the same index.
  bool KnownMissing(const std::string& dir, std::span<const std::string_view> names,
                    common::HeldHash held_hash) override {
    return index_.KnownMissing(dir, names, held_hash);
  }
  int ListDir(const std::string& path, std::vector<platform::DirEntry>* entries) override;
  int MayUse(const std::string& path, platform::Use use, bool* owned) override;
  int MakeDir(const std::string& path) override;

  int Open(const std::string& path, platform::OpenMode mode, platform::FileHandle* handle) override;
  int Read(platform::FileHandle handle, char* buffer, std::size_t size, std::size_t* got) override;
  int Write(platform::FileHandle handle, std::string_view data) override;
  int Seek(platform::FileHandle handle, std::uint64_t offset) override;
  int Size(platform::FileHandle handle, std::uint64_t* size) override;
  int SizeAndReadOnly(platform::FileHandle handle, std::uint64_t* size, bool* read_only) override;
  int Truncate(platform::FileHandle handle, std::uint64_t size) override;
  int Close(platform::FileHandle handle) override;
  int Sync(platform::FileHandle handle) override;
  int SyncDir(const std::string& path) override;

  bool HasOtherWriter(const std::string& path) override;
  Lease TakeReadLease(const std::string& path, platform::FileHandle* lease) override;
  bool LeaseBroken(platform::FileHandle lease) override;
  void ReleaseLease(platform::FileHandle lease) override;
  // No leases here, as on a network file system or for another's file.
  void SetLeasesAvailable(bool available) { leases_available_ = available; }
  std::size_t held_leases() const { return leases_.size(); }
  int Remove(const std::string& path) override;
  int RemoveOwn(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RemoveScratch(const std::string& path) override;

  int ChangeDir(const std::string& path) override;
  const std::string& CurrentDir() override;

  int Lock(const std::string& path, bool wait, platform::FileHandle* lock) override;
  int LockDir(const std::string& path, bool wait, platform::FileHandle* lock) override;
  int Unlock(platform::FileHandle lock) override;

 private:
  struct Node {
    bool is_dir = false;
    bool read_only = false;
    std::shared_ptr<std::string> bytes;  // shared with open handles
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
  };
  // Reports changes to watched directories as the kernel does.
  class Watcher : public common::DirWatcher {
   public:
    explicit Watcher(FakeFileSystem* files) : files_(files) {}
    int Watch(const std::string& dir) override;
    void Unwatch(int watch) override;
    bool Drain(std::vector<common::DirChange>* changes) override;

   private:
    FakeFileSystem* files_;
  };
  struct OpenFile {
    std::shared_ptr<std::string> bytes;
    std::uint64_t pos = 0;
    bool writable = false;
    std::string path;  // where it was opened, to date its changes
  };
  struct CallFault {
    int at = 0;  // the call number of its kind
    int dos_error = 0;
    bool and_later = false;
  };
  // The fault the next call of this kind meets: its error, or 0.
  int CallFails(Call call);
  struct WriteFault {
    int at = 0;  // the write call number
    int dos_error = 0;
    bool and_later = false;
    std::size_t kept = 0;  // bytes written before the failure
  };

  std::string Lexical(const std::string& path) const;
  int Walk(const std::string& path, std::string* absolute) const;
  int LockAt(const std::string& absolute, bool wait, platform::FileHandle* lock);
  int RemoveFile(const std::string& path, bool refuse_read_only);
  const Node* Find(const std::string& absolute) const;
  std::uint64_t ListingBytes(const std::string& dir) const;
  const WriteFault* PendingWriteFault();
  OpenFile* Handle(platform::FileHandle handle);
  void Touch(const OpenFile& file);
  void MoveTree(const std::string& from, const std::string& to);
  // Every new or removed node goes through these, for the change reports.
  Node& Create(const std::string& absolute, Node node);
  void Erase(const std::string& absolute);
  void Report(const std::string& absolute, common::DirChange::Kind kind);

  std::map<std::string, Node> nodes_;
  // The running user's rights where a test set them: the weakest use
  // refused, and the paths of others.
  std::map<std::string, platform::Use> refused_;
  std::vector<std::string> not_owned_;
  // Each fake counts on its own: a test's run context starts empty, so no
  // file of another test can pass for an unchanged one.
  std::uint64_t next_inode_ = 1;
  std::int64_t change_count_ = 1;
  std::map<platform::FileHandle, OpenFile> open_;
  std::map<std::string, int> open_faults_;
  std::vector<WriteFault> write_faults_;
  std::map<Call, CallFault> call_faults_;
  std::map<Call, int> calls_;
  std::map<Call, std::pair<int, std::function<void()>>> call_hooks_;
  std::vector<std::string> removed_;
  std::vector<std::string> syncs_;
  std::vector<std::string> being_written_;
  std::map<platform::FileHandle, std::string> leases_;
  bool leases_available_ = true;
  std::vector<std::string> elsewhere_;
  std::map<platform::FileHandle, std::string> locks_;
  std::vector<std::string> lock_events_;
  std::string cwd_ = "/";
  const std::string no_dir_;  // the current directory once it is gone
  platform::FileHandle next_handle_ = 3;
  int write_calls_ = 0;
  int writer_checks_ = 0;
  std::map<std::string, int> listings_;
  bool watch_available_ = true;
  bool changes_lost_ = false;
  std::map<std::string, int> watches_;  // watched directory, its watch
  int next_watch_ = 1;
  std::vector<common::DirChange> queued_;
  Watcher watcher_{this};
  common::CaseBlindIndex index_;
};

}  // namespace kalvrex::fakes
