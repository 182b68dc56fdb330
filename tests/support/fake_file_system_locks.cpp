// Who else holds a file, in the fake: the leases a walk takes on the
// files it checks, the writers a test says are still at a file, and the
// advisory locks of runs, this one's and another's.
#include <algorithm>

#include "platform/dos_error.h"
#include "support/fake_file_system.h"

namespace kalvrex::fakes {

using namespace platform;

void FakeFileSystem::SetBeingWritten(const std::string& path, bool writing) {
  std::erase(being_written_, Lexical(path));
  if (writing) being_written_.push_back(Lexical(path));
}

FakeFileSystem::Lease FakeFileSystem::TakeReadLease(const std::string& path, FileHandle* lease) {
  *lease = kNoFile;
  if (HasOtherWriter(path)) return Lease::kOtherWriter;
  if (!leases_available_ || !Exists(path)) return Lease::kNone;
  *lease = next_handle_++;
  leases_[*lease] = Lexical(path);
  // The lease is held on the file open for reading, as the host's is.
  std::string absolute;
  if (Walk(path, &absolute) == kDosOk) {
    if (const Node* node = Find(absolute); node != nullptr && !node->is_dir) {
      open_[*lease] = OpenFile{node->bytes, 0, false, absolute};
    }
  }
  return Lease::kHeld;
}

// A writer that came after the lease was taken breaks it.
bool FakeFileSystem::LeaseBroken(FileHandle lease) {
  const auto it = leases_.find(lease);
  return it == leases_.end() || std::find(being_written_.begin(), being_written_.end(),
                                          it->second) != being_written_.end();
}

void FakeFileSystem::ReleaseLease(FileHandle lease) {
  leases_.erase(lease);
  open_.erase(lease);
}

bool FakeFileSystem::HasOtherWriter(const std::string& path) {
  ++writer_checks_;
  return std::find(being_written_.begin(), being_written_.end(), Lexical(path)) !=
         being_written_.end();
}

void FakeFileSystem::HoldElsewhere(const std::string& path) { elsewhere_.push_back(Lexical(path)); }

int FakeFileSystem::Lock(const std::string& path, bool wait, FileHandle* lock) {
  *lock = kNoFile;
  if (const int fault = CallFails(Call::kLock)) return fault;
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  if (Find(absolute) == nullptr)
    nodes_[absolute] = Node{false, false, std::make_shared<std::string>()};
  return LockAt(absolute, wait, lock);
}

int FakeFileSystem::LockDir(const std::string& path, bool wait, FileHandle* lock) {
  *lock = kNoFile;
  if (const int fault = CallFails(Call::kLock)) return fault;
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  const Node* node = Find(absolute);
  if (node == nullptr) return kDosFileNotFound;
  if (!node->is_dir) return kDosPathNotFound;
  return LockAt(absolute, wait, lock);
}

int FakeFileSystem::LockAt(const std::string& absolute, bool wait, FileHandle* lock) {
  const auto held = std::find(elsewhere_.begin(), elsewhere_.end(), absolute);
  if (held != elsewhere_.end()) {
    if (!wait) return kDosLockViolation;
    elsewhere_.erase(held);
    lock_events_.push_back("wait " + absolute);
  }
  for (const auto& [handle, locked] : locks_) {
    if (locked == absolute) return kDosLockViolation;  // another description: flock refuses
  }
  *lock = next_handle_++;
  locks_[*lock] = absolute;
  lock_events_.push_back("lock " + absolute);
  return kDosOk;
}

int FakeFileSystem::Unlock(FileHandle lock) {
  if (const int fault = CallFails(Call::kUnlock)) return fault;
  const auto it = locks_.find(lock);
  if (it == locks_.end()) return kDosInvalidHandle;
  lock_events_.push_back("unlock " + it->second);
  locks_.erase(it);
  return kDosOk;
}

}  // namespace kalvrex::fakes
