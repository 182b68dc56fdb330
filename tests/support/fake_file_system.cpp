/*
 * Keeps a whole file system in memory, answers with DOS error codes, and lets tests make chosen
 * calls fail. Nodes are held by absolute path: the calls of the program resolve a path with Walk,
 * which wants the directories on the way to exist, while the set-up calls use Lexical, which
 * doesn't ask. An open file shares its node's bytes, so it still works after a removal or rename.
 * Create, Erase and MoveTree queue changes for watched directories, and Drain hands them on
 * through the watcher that the case-blind index is given.
 */
#include "support/fake_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/dos_error.h"

namespace kalvrex::fakes {

using namespace platform;

namespace {

constexpr std::size_t kMaxName = 255;  // as the host's file systems allow

// Empty parts are dropped, so "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// No parts mean the root, the one path that ends in a slash.
std::string Join(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// "/a/b" gives "/a", and "/a" gives "/", since cutting at slash 0 would leave an empty path.
std::string ParentOf(const std::string& absolute) {
  const auto slash = absolute.find_last_of('/');
  return slash == 0 ? "/" : absolute.substr(0, slash);
}

// True when path lies inside dir (not dir itself).
bool Inside(const std::string& path, const std::string& dir) {
  // The slash at the end keeps "/ab" from counting as inside "/a"; the root has its slash already.
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

FakeFileSystem::FakeFileSystem()
    : index_(&watcher_,
             common::IndexedDirAccess{
                 [this](const std::string& path) { return Exists(path); },
                 [this](const std::string& dir) -> std::optional<common::DirIdentity> {
                   // The inode is new with each Create, so a directory removed and made again
                   // under the same name has another identity.
                   std::string absolute;
                   if (Walk(dir, &absolute) != kDosOk) return std::nullopt;
                   const Node* node = Find(absolute);
                   if (node == nullptr || !node->is_dir) return std::nullopt;
                   return common::DirIdentity{1, node->inode};
                 },
                 [this](const std::string& dir) -> std::optional<std::vector<std::string>> {
                   // This goes through ListDir, so the index's own scans count in listings() too.
                   std::vector<DirEntry> entries;
                   if (ListDir(dir, &entries) != kDosOk) return std::nullopt;
                   std::vector<std::string> names;
                   for (auto& entry : entries) names.push_back(std::move(entry.name));
                   return names;
                 },
                 [this](const std::string& dir) { return ListingBytes(dir); }}) {
  // The host's own policy (which directories get an index, when a miss asks
  // for each spelling), so that tests see the paths users run.
  Create("/", Node{true, false, nullptr});
}

// A directory's size as ext4 gives it: whole 4 KiB blocks of entries, each
// 8 bytes and its name rounded up to 4.
std::uint64_t FakeFileSystem::ListingBytes(const std::string& dir) const {
  std::string absolute;
  if (Walk(dir, &absolute) != kDosOk) return 0;
  const Node* node = Find(absolute);
  if (node == nullptr || !node->is_dir) return 0;
  std::uint64_t bytes = 24;  // "." and ".."
  // The name "a.txt" has 5 bytes, rounded up to 8, and takes 16 with its head; with the 24 above
  // that makes 40.
  for (const std::string& name : Names(absolute)) bytes += 8 + (name.size() + 3) / 4 * 4;
  constexpr std::uint64_t kBlock = 4096;
  // Rounds up to whole blocks: 40 gives 4096, and an empty directory with its 24 gives 4096 as
  // well.
  return (bytes + kBlock - 1) / kBlock * kBlock;
}

// Puts a node at the path with a new inode, replacing what was there, so callers look first. The
// parent is not checked here. The count of changes serves as the clock: a later change gets a
// larger time.
FakeFileSystem::Node& FakeFileSystem::Create(const std::string& absolute, Node node) {
  node.inode = next_inode_++;
  node.modified_ns = change_count_++;
  Node& made = nodes_[absolute] = std::move(node);
  Report(absolute, common::DirChange::Kind::kAdded);
  return made;
}

// Removes one node and nothing below it, so a caller with a tree must erase its members itself.
// Nothing happens when the path is absent. Bytes still open stay alive through their handles.
void FakeFileSystem::Erase(const std::string& absolute) {
  if (nodes_.erase(absolute) == 0) return;
  Report(absolute, common::DirChange::Kind::kRemoved);
  if (const auto watched = watches_.find(absolute); watched != watches_.end()) {
    // The directory itself was watched: its watch ends here, and one made again at this path must
    // be watched anew.
    queued_.push_back({watched->second, common::DirChange::Kind::kGone, ""});
    watches_.erase(watched);
  }
}

// Queues a change for the parent directory if it is watched; the change carries the bare name,
// "a.txt" for "/in/a.txt". The root has no parent to tell.
void FakeFileSystem::Report(const std::string& absolute, common::DirChange::Kind kind) {
  if (absolute == "/") return;
  const auto watched = watches_.find(ParentOf(absolute));
  if (watched == watches_.end()) return;
  queued_.push_back({watched->second, kind, absolute.substr(absolute.find_last_of('/') + 1)});
}

int FakeFileSystem::Watcher::Watch(const std::string& dir) {
  if (!files_->watch_available_) return -1;
  std::string absolute;
  if (files_->Walk(dir, &absolute) != kDosOk || !files_->IsDir(absolute)) return -1;
  // A directory watched already keeps its number, and the next number is used up only by a new
  // watch.
  const auto [it, added] = files_->watches_.emplace(absolute, files_->next_watch_);
  if (added) ++files_->next_watch_;
  return it->second;
}

void FakeFileSystem::Watcher::Unwatch(int watch) {
  // Changes queued under this number stay in the queue and still come out of Drain.
  std::erase_if(files_->watches_, [watch](const auto& entry) { return entry.second == watch; });
}

// Adds to what the caller already has and empties the queue. It returns false when changes were
// lost, and says so once, as the flag is cleared by the reading.
bool FakeFileSystem::Watcher::Drain(std::vector<common::DirChange>* changes) {
  changes->insert(changes->end(), files_->queued_.begin(), files_->queued_.end());
  files_->queued_.clear();
  return !std::exchange(files_->changes_lost_, false);
}

int FakeFileSystem::listings(const std::string& dir) const {
  const auto it = listings_.find(Lexical(dir));
  return it == listings_.end() ? 0 : it->second;
}

// Unlike the const overload below, this walks the path: "/gone/../in" is missing here when /gone
// is, while the const one takes ".." away by name and finds /in. An empty path is missing here,
// but means the current directory there.
bool FakeFileSystem::Exists(const std::string& path) {
  std::string absolute;
  return Walk(path, &absolute) == kDosOk && Find(absolute) != nullptr;
}

common::CaseBlindAnswer FakeFileSystem::FindCaseBlind(const std::string& dir, std::string_view name,
                                                      bool as_written_missing) {
  return index_.LookUp(dir, name, as_written_missing);
}

// The absolute form of a set-up path, "." and ".." taken away by name.
std::string FakeFileSystem::Lexical(const std::string& path) const {
  // A relative path starts from the current directory: in "/in", "../area/./x" gives "/area/x". A
  // ".." at the root stays at the root.
  std::vector<std::string> parts = path.starts_with('/') ? std::vector<std::string>{} : Split(cwd_);
  for (const auto& part : Split(path)) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  return Join(parts);
}

// Resolves a path as the kernel walks it: each directory passed through must
// exist and be a directory (else 3); the last component may be missing.
int FakeFileSystem::Walk(const std::string& path, std::string* absolute) const {
  if (path.empty()) return kDosFileNotFound;
  std::vector<std::string> parts = path.starts_with('/') ? std::vector<std::string>{} : Split(cwd_);
  for (const auto& part : Split(path)) {
    // Checked before the part is taken, even for "..", so "/a.txt/.." fails when a.txt is a file.
    // What the last part leads to is not looked at, and callers follow with Find.
    const Node* dir = Find(Join(parts));
    if (dir == nullptr || !dir->is_dir) return kDosPathNotFound;
    if (part.size() > kMaxName) return kDosPathNotFound;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  *absolute = Join(parts);
  return kDosOk;
}

const FakeFileSystem::Node* FakeFileSystem::Find(const std::string& absolute) const {
  const auto it = nodes_.find(absolute);
  return it == nodes_.end() ? nullptr : &it->second;
}

void FakeFileSystem::AddDir(const std::string& path) {
  std::string dir;
  // Missing parents are made on the way, from the top down.
  for (const auto& part : Split(Lexical(path))) {
    dir += "/" + part;
    if (Find(dir) == nullptr) Create(dir, Node{true, false, nullptr});
    Node& node = nodes_[dir];
    // A file already at this path becomes a directory and keeps its inode.
    node.is_dir = true;
    node.bytes.reset();
  }
}

std::size_t FakeFileSystem::open_files_but(const std::string& path) const {
  const std::string absolute = Lexical(path);
  std::size_t count = 0;
  // The path is the one given at Open; a later rename does not change it.
  for (const auto& [handle, file] : open_) count += file.path != absolute ? 1u : 0u;
  return count;
}

void FakeFileSystem::AddFile(const std::string& path, std::string_view bytes) {
  const std::string absolute = Lexical(path);
  // The parents are made as needed, so a test can add a file straight away.
  AddDir(ParentOf(absolute));
  if (Find(absolute) == nullptr) Create(absolute, Node{});
  Node& node = nodes_[absolute];
  node.is_dir = false;
  // The same file, its bytes changed: what has it open sees them, as on a
  // host.
  if (node.bytes) {
    node.bytes->assign(bytes);
  } else {
    node.bytes = std::make_shared<std::string>(bytes);
  }
  // A new time even when the bytes are the same, so the file counts as changed.
  node.modified_ns = change_count_++;
}

void FakeFileSystem::SetModified(const std::string& path, std::int64_t epoch_ns) {
  // A path that isn't there is passed over without a word, so a misspelt one in a test has no
  // effect.
  const auto it = nodes_.find(Lexical(path));
  if (it != nodes_.end()) it->second.modified_ns = epoch_ns;
}

void FakeFileSystem::SetReadOnly(const std::string& path, bool read_only) {
  const auto it = nodes_.find(Lexical(path));
  if (it != nodes_.end()) it->second.read_only = read_only;
}

void FakeFileSystem::RefuseUse(const std::string& path, platform::Use use) {
  refused_[Lexical(path)] = use;
}

void FakeFileSystem::SetOwned(const std::string& path, bool owned) {
  const std::string absolute = Lexical(path);
  // Taken out first, so repeated calls leave the path in the list once at most.
  std::erase(not_owned_, absolute);
  if (!owned) not_owned_.push_back(absolute);
}

bool FakeFileSystem::Exists(const std::string& path) const {
  return Find(Lexical(path)) != nullptr;
}

bool FakeFileSystem::IsDir(const std::string& path) const {
  const Node* node = Find(Lexical(path));
  return node != nullptr && node->is_dir;
}

std::string FakeFileSystem::Contents(const std::string& path) const {
  const Node* node = Find(Lexical(path));
  // Empty for a missing path and for a directory as well as for an empty file; use Exists to tell
  // them apart.
  return node != nullptr && node->bytes ? *node->bytes : std::string();
}

std::vector<std::string> FakeFileSystem::Names(const std::string& dir) const {
  const std::string absolute = Lexical(dir);
  std::vector<std::string> names;
  for (auto it = nodes_.upper_bound(absolute); it != nodes_.end(); ++it) {
    if (!Inside(it->first, absolute)) break;
    // Cuts off the directory and the slash after it: for "/in", 4 characters of "/in/a.txt". The
    // root is its own slash, so 1 is enough.
    const std::string rest = it->first.substr(absolute == "/" ? 1 : absolute.size() + 1);
    // A slash left in the rest means the node lies deeper, and it is not a name of this directory.
    if (rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

void FakeFileSystem::FailNthWrite(int n, int dos_error) {
  // Writes are counted from the start, so n is added to those made so far: after 7 writes, n of 1
  // means the 8th.
  write_faults_.push_back({write_calls_ + n, dos_error, false});
}

void FakeFileSystem::FailWritesFrom(int n, int dos_error) {
  write_faults_.push_back({write_calls_ + n, dos_error, true});
}

void FakeFileSystem::CutNthWrite(int n, std::size_t kept, int dos_error) {
  // The write puts down at most the first kept bytes and then reports the error, as a disk that
  // fills up midway.
  write_faults_.push_back({write_calls_ + n, dos_error, false, kept});
}

void FakeFileSystem::FailOpen(const std::string& path, int dos_error) {
  // Error 0 takes the fault away again.
  if (dos_error == 0) {
    open_faults_.erase(Lexical(path));
  } else {
    open_faults_[Lexical(path)] = dos_error;
  }
}

int FakeFileSystem::Stat(const std::string& path, FileStatus* status) {
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  const Node* node = Find(absolute);
  if (node == nullptr) return kDosFileNotFound;
  status->is_dir = node->is_dir;
  status->read_only = node->read_only;
  status->size = node->bytes ? node->bytes->size() : 0;
  // One device for the whole fake, the same number the index is given.
  status->device = 1;
  status->inode = node->inode;
  status->modified_ns = node->modified_ns;
  return kDosOk;
}

int FakeFileSystem::MayUse(const std::string& path, platform::Use use, bool* owned) {
  std::string absolute;
  // When the path doesn't lead to anything, owned is left as it was; once the node is found, it is
  // set even if the use is then refused.
  if (const int err = Walk(path, &absolute)) return err;
  const Node* node = Find(absolute);
  if (node == nullptr) return kDosFileNotFound;
  *owned = std::find(not_owned_.begin(), not_owned_.end(), absolute) == not_owned_.end();
  const auto refused = refused_.find(absolute);
  if (refused == refused_.end()) return kDosOk;
  // A path refused for reading is refused for everything; one refused for change can still be
  // read.
  return refused->second == platform::Use::kRead || use == platform::Use::kChange ? kDosAccessDenied
                                                                                  : kDosOk;
}

int FakeFileSystem::ListDir(const std::string& path, std::vector<DirEntry>* entries) {
  // Emptied before any check, so a failed listing doesn't leave old entries behind.
  entries->clear();
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  const Node* node = Find(absolute);
  if (node == nullptr) return kDosFileNotFound;
  if (!node->is_dir) return kDosPathNotFound;
  // Listings that failed are not counted.
  ++listings_[absolute];
  for (const auto& name : Names(absolute)) {
    entries->push_back({name, Find(absolute == "/" ? "/" + name : absolute + "/" + name)->is_dir});
  }
  return kDosOk;
}

int FakeFileSystem::MakeDir(const std::string& path) {
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  // Whatever has the name, file or directory, the answer is access denied. A missing parent was
  // turned away by Walk already.
  if (Find(absolute) != nullptr) return kDosAccessDenied;
  Create(absolute, Node{true, false, nullptr});
  return kDosOk;
}

int FakeFileSystem::Open(const std::string& path, OpenMode mode, FileHandle* handle) {
  *handle = kNoFile;
  if (const int fault = CallFails(Call::kOpen)) return fault;
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  // Asked before the node is looked up, so an open can be made to fail for a file that doesn't
  // exist yet. A missing directory on the way still gives its own error first.
  if (const auto fault = open_faults_.find(absolute); fault != open_faults_.end()) {
    return fault->second;
  }
  const Node* node = Find(absolute);
  if (node == nullptr && mode != OpenMode::kCreate) return kDosFileNotFound;
  if (node != nullptr && (node->is_dir || (mode != OpenMode::kRead && node->read_only))) {
    return kDosAccessDenied;
  }
  if (node == nullptr) {
    node = &Create(absolute, Node{false, false, std::make_shared<std::string>()});
  } else if (mode == OpenMode::kCreate) {
    // Emptied in place, so other handles on the file see it empty too.
    node->bytes->clear();
    nodes_[absolute].modified_ns = change_count_++;
  }
  *handle = next_handle_++;
  // The handle shares the bytes and not the node, which may be erased or moved while the file is
  // open.
  open_[*handle] = OpenFile{node->bytes, 0, mode != OpenMode::kRead, absolute};
  return kDosOk;
}

void FakeFileSystem::Touch(const OpenFile& file) {
  const auto it = nodes_.find(file.path);
  // Another file may stand at this path by now; the same shared bytes prove it is still the one
  // that was opened.
  if (it != nodes_.end() && it->second.bytes == file.bytes)
    it->second.modified_ns = change_count_++;
}

FakeFileSystem::OpenFile* FakeFileSystem::Handle(FileHandle handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

int FakeFileSystem::Read(FileHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  *got = 0;
  if (const int fault = CallFails(Call::kRead)) return fault;
  OpenFile* file = Handle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  const std::string& bytes = *file->bytes;
  // At or past the end is no error: the caller gets 0 bytes and success. With 10 bytes and the
  // position at 8, a read of 5 gets 2.
  if (file->pos >= bytes.size()) return kDosOk;
  *got = std::min<std::size_t>(size, bytes.size() - file->pos);
  std::copy_n(bytes.data() + file->pos, *got, buffer);
  file->pos += *got;
  return kDosOk;
}

void FakeFileSystem::FailNthCall(Call call, int n, int dos_error, bool and_later) {
  // The count starts again, so n of 1 means the next call. BeforeNthCall shares this count, so
  // setting either one restarts it for both.
  calls_[call] = 0;
  call_faults_[call] = CallFault{n, dos_error, and_later};
}

void FakeFileSystem::BeforeNthCall(Call call, int n, std::function<void()> action) {
  calls_[call] = 0;
  call_hooks_[call] = {n, std::move(action)};
}

// Counts a call, runs a hook that is due and returns the error due for it, or success. Calls are
// counted only while a fault or a hook is set for their kind.
int FakeFileSystem::CallFails(Call call) {
  const auto fault = call_faults_.find(call);
  const auto hook = call_hooks_.find(call);
  if (fault == call_faults_.end() && hook == call_hooks_.end()) return kDosOk;
  const int number = ++calls_[call];
  if (hook != call_hooks_.end() && hook->second.first == number) {
    // Taken out before it runs, so an action that makes the same kind of call doesn't start itself
    // again.
    const std::function<void()> action = std::move(hook->second.second);
    call_hooks_.erase(hook);
    action();
  }
  if (fault == call_faults_.end()) return kDosOk;
  const CallFault& f = fault->second;
  // The number was taken before the action, so calls made inside it don't shift this one. With at
  // 2 the second call fails, and with and_later the third and those after it too.
  return number == f.at || (f.and_later && number > f.at) ? f.dos_error : kDosOk;
}

const FakeFileSystem::WriteFault* FakeFileSystem::PendingWriteFault() {
  // Each Write counts, even one that then fails for its handle. When several faults match, the one
  // added first wins.
  ++write_calls_;
  for (const auto& fault : write_faults_) {
    if (write_calls_ == fault.at || (fault.and_later && write_calls_ > fault.at)) return &fault;
  }
  return nullptr;
}

int FakeFileSystem::Write(FileHandle handle, std::string_view data) {
  const WriteFault* fault = PendingWriteFault();
  // Nothing is to be kept, so the file and its position stay untouched.
  if (fault != nullptr && fault->kept == 0) return fault->dos_error;
  OpenFile* file = Handle(handle);
  if (file == nullptr || !file->writable) return kDosInvalidHandle;
  if (fault != nullptr) data = data.substr(0, std::min(fault->kept, data.size()));
  std::string& bytes = *file->bytes;
  // A position past the end is filled up with zero bytes: 3 bytes, position 5 and 2 bytes to write
  // make 7, with zeros at 3 and 4.
  if (bytes.size() < file->pos + data.size()) bytes.resize(file->pos + data.size());
  bytes.replace(file->pos, data.size(), data);
  file->pos += data.size();
  Touch(*file);
  // A cut write has moved the position and changed the file before its error is returned.
  return fault != nullptr ? fault->dos_error : kDosOk;
}

int FakeFileSystem::Seek(FileHandle handle, std::uint64_t offset) {
  if (const int fault = CallFails(Call::kSeek)) return fault;
  OpenFile* file = Handle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  // Any offset is taken, past the end too; Read then gets nothing and Write fills the gap.
  file->pos = offset;
  return kDosOk;
}

int FakeFileSystem::Size(FileHandle handle, std::uint64_t* size) {
  if (const int fault = CallFails(Call::kSize)) return fault;
  OpenFile* file = Handle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  *size = file->bytes->size();
  return kDosOk;
}

int FakeFileSystem::SizeAndReadOnly(FileHandle handle, std::uint64_t* size, bool* read_only) {
  if (const int err = Size(handle, size)) return err;
  // Size has just found this handle, so it can't be null here.
  const Node* node = Find(Handle(handle)->path);
  *read_only = node != nullptr && node->read_only;
  return kDosOk;
}

int FakeFileSystem::Truncate(FileHandle handle, std::uint64_t size) {
  if (const int fault = CallFails(Call::kTruncate)) return fault;
  OpenFile* file = Handle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  if (!file->writable) return kDosAccessDenied;
  // A larger size adds zero bytes. The position stays where it was, even past the new end.
  file->bytes->resize(size);
  Touch(*file);
  return kDosOk;
}

// A close that fails still lets the handle go, as close(2) does.
int FakeFileSystem::Close(FileHandle handle) {
  const int fault = CallFails(Call::kClose);
  const bool known = open_.erase(handle) == 1;
  // A planned fault comes before the unknown handle, though the handle is gone either way.
  if (fault != kDosOk) return fault;
  return known ? kDosOk : kDosInvalidHandle;
}

int FakeFileSystem::Sync(FileHandle handle) {
  if (const int fault = CallFails(Call::kSync)) return fault;
  OpenFile* file = Handle(handle);
  if (file == nullptr) return kDosInvalidHandle;
  syncs_.push_back("sync " + file->path);
  return kDosOk;
}

int FakeFileSystem::SyncDir(const std::string& path) {
  // Counted together with Sync, so a fault on the nth sync counts files and directories in one
  // row.
  if (const int fault = CallFails(Call::kSync)) return fault;
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  syncs_.push_back("syncdir " + absolute);
  return kDosOk;
}

int FakeFileSystem::Remove(const std::string& path) { return RemoveFile(path, true); }

int FakeFileSystem::RemoveOwn(const std::string& path) { return RemoveFile(path, false); }

int FakeFileSystem::RemoveFile(const std::string& path, bool refuse_read_only) {
  if (const int fault = CallFails(Call::kRemove)) return fault;
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  const Node* node = Find(absolute);
  if (node == nullptr) return kDosFileNotFound;
  // A directory is refused in both cases; a read-only file goes only through RemoveOwn.
  if (node->is_dir || (refuse_read_only && node->read_only)) return kDosAccessDenied;
  Erase(absolute);
  removed_.push_back(absolute);
  return kDosOk;
}

// The fake knows no links: a file goes, a directory with its whole tree.
int FakeFileSystem::RemoveScratch(const std::string& path) {
  // No fault of kRemove applies here, and the call isn't counted as one.
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  if (Find(absolute) == nullptr) return kDosFileNotFound;
  if (absolute == "/") return kDosAccessDenied;
  // The paths are gathered first, since Erase changes the map being walked.
  std::vector<std::string> tree;
  for (const auto& [node_path, node] : nodes_) {
    if (node_path == absolute || Inside(node_path, absolute)) tree.push_back(node_path);
  }
  // Deepest first, so each removal reports to a directory still there.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) Erase(*it);
  // One entry for the whole tree, not one for each node in it.
  removed_.push_back(absolute);
  return kDosOk;
}

void FakeFileSystem::MoveTree(const std::string& from, const std::string& to) {
  std::vector<std::pair<std::string, Node>> moved;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == from || Inside(it->first, from)) {
      // From "/a" to "/b", "/a/x" keeps its tail "/x" and becomes "/b/x"; the root of the tree has
      // an empty tail. The nodes wait outside the map, so the loop can't meet them again under
      // their new paths.
      moved.emplace_back(to + it->first.substr(from.size()), it->second);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  // The moved node keeps its identity; a watch on it reports its move.
  Report(from, common::DirChange::Kind::kRemoved);
  if (const auto watched = watches_.find(from); watched != watches_.end()) {
    queued_.push_back({watched->second, common::DirChange::Kind::kGone, ""});
    watches_.erase(watched);
  }
  for (auto& [path, node] : moved) nodes_[path] = node;
  Report(to, common::DirChange::Kind::kAdded);
}

// The host's rename: a file replaces a file, a directory moves with its tree.
int FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int fault = CallFails(Call::kRename)) return fault;
  std::string source, target;
  if (const int err = Walk(from, &source)) return err;
  if (const int err = Walk(to, &target)) return err;
  const Node* node = Find(source);
  if (node == nullptr) return kDosFileNotFound;
  // A rename onto itself succeeds and reports no change.
  if (source == target) return kDosOk;
  // The root can't move, and a directory can't go inside its own tree.
  if (source == "/" || Inside(target, source)) return kDosAccessDenied;
  if (const Node* old = Find(target)) {
    // A file can't replace a directory, error 5, nor a directory a file, error 3.
    if (old->is_dir != node->is_dir) return old->is_dir ? kDosAccessDenied : kDosPathNotFound;
    if (old->is_dir && !Names(target).empty()) return kDosAccessDenied;
    // Erased first, so a watch on the target's directory sees the old name removed before the new
    // one is added.
    Erase(target);
  }
  MoveTree(source, target);
  return kDosOk;
}

int FakeFileSystem::ChangeDir(const std::string& path) {
  std::string absolute;
  if (const int err = Walk(path, &absolute)) return err;
  const Node* node = Find(absolute);
  if (node == nullptr) return kDosFileNotFound;
  if (!node->is_dir) return kDosPathNotFound;
  // Set after the checks, so a failed change leaves the current directory as it was.
  cwd_ = absolute;
  return kDosOk;
}

// The current directory may have been removed or renamed since; then no_dir_ is given instead of a
// path that leads nowhere.
const std::string& FakeFileSystem::CurrentDir() { return Find(cwd_) != nullptr ? cwd_ : no_dir_; }

}  // namespace kalvrex::fakes
