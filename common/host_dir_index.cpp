/*
 * Supplies the kernel and file system side of a case-blind index of directory names. An inotify
 * watcher turns raw events into DirChange reports, and a set of stat and readdir callbacks lets
 * the index ask about paths and list them. One inotify descriptor, opened by the first Watch,
 * serves all watches and feeds Drain. A directory must be watched before it is scanned, as a
 * change made in between would otherwise go unreported.
 */
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/dir_watch.h"
#include "common/name_index.h"
#include "common/unique_fd.h"

namespace kalvrex::common {

namespace {

// File systems whose changes made elsewhere reach no local watch: there a
// miss is answered afresh each time (its spellings, or a listing).
bool ReportsEveryChange(const std::string& dir) {
  struct statfs fs {};
  // A file system that cannot be identified counts as one that misses changes, so Watch refuses
  // it.
  if (::statfs(dir.c_str(), &fs) != 0) return false;
  constexpr unsigned long kRemote[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x65735546,  // FUSE
      0x00C36400,  // Ceph
      0x01021997,  // 9P
      0x5346414F,  // AFS
      0x73757245,  // Coda
      0x47504653,  // GPFS
  };
  for (const unsigned long magic : kRemote) {
    // The type of f_type differs between platforms; the cast keeps a magic with its top bit set,
    // such as 0xFF534D42, from comparing as a negative number.
    if (static_cast<unsigned long>(fs.f_type) == magic) return false;
  }
  return true;
}

class InotifyWatcher : public DirWatcher {
 public:
  int Watch(const std::string& dir) override {
    if (!fd_.is_open()) {
      // A failed inotify_init1 is remembered, so later calls return -1 without trying again.
      if (failed_) return -1;
      fd_.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
      failed_ = !fd_.is_open();
      if (failed_) return -1;
    }
    if (!ReportsEveryChange(dir)) return -1;
    constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // Adding a directory that is already watched returns its existing number, which is how two
    // paths come to share one watch.
    return ::inotify_add_watch(fd_.get(), dir.c_str(), kMask);
  }

  void Unwatch(int watch) override {
    // The kernel answers a removal with IN_IGNORED, so a later Drain still reports kGone for this
    // number; CaseBlindIndex::Apply passes over a watch it no longer maps.
    if (fd_.is_open() && watch >= 0) ::inotify_rm_watch(fd_.get(), watch);
  }

  bool Drain(std::vector<DirChange>* changes) override {
    if (!fd_.is_open()) return true;
    alignas(inotify_event) char buffer[16 * 1024];
    bool complete = true;
    // A report takes at most 16 + 255 + 1 = 272 bytes, so a read of up to 16112 of the 16384 bytes
    // ends the loop without another call just to see EAGAIN.
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // EAGAIN: the queue is empty
      for (ssize_t at = 0; at < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + static_cast<ssize_t>(sizeof event);
        // Moved on before the checks below, so that a skipped event cannot stall the loop.
        at += static_cast<ssize_t>(sizeof event + event.len);
        // The overflow event carries watch -1 and is dropped by the next check; only the return
        // value tells of it.
        if ((event.mask & IN_Q_OVERFLOW) != 0) complete = false;
        if (event.wd < 0) continue;
        DirChange change;
        change.watch = event.wd;
        // IN_UNMOUNT and IN_IGNORED arrive although the mask does not ask for them.
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0) {
          change.kind = DirChange::Kind::kGone;
        } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
          change.kind = DirChange::Kind::kAdded;
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
          change.kind = DirChange::Kind::kRemoved;
        } else {
          continue;
        }
        // event.len counts the NUL padding after the name, hence strnlen.
        if (change.kind != DirChange::Kind::kGone)
          change.name.assign(name, ::strnlen(name, event.len));
        changes->push_back(std::move(change));
      }
      // Room was left for one more report of the longest name: none was queued.
      if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer)
        break;
    }
    return complete;
  }

 private:
  UniqueFd fd_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<DirWatcher> MakeHostDirWatcher() { return std::make_unique<InotifyWatcher>(); }

common::IndexedDirAccess HostDirAccess() {
  common::IndexedDirAccess access;
  access.exists = [](const std::string& path) {
    struct stat st;
    // stat follows links, so a dangling symbolic link counts as missing.
    return ::stat(path.c_str(), &st) == 0;
  };
  access.identify = [](const std::string& dir) -> std::optional<common::DirIdentity> {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return common::DirIdentity{static_cast<std::uint64_t>(st.st_dev),
                               static_cast<std::uint64_t>(st.st_ino)};
  };
  access.listing_bytes = [](const std::string& dir) -> std::uint64_t {
    struct stat st;
    // BySpellings takes 0 as "size unknown" and leaves the question to a listing.
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
  };
  access.scan = [](const std::string& dir, const std::function<void(std::string_view)>& each) {
    std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
    if (!stream) return false;
    while (const dirent* entry = ::readdir(stream.get())) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") each(name);
    }
    return true;
  };
  // Holds its own copy of scan, which must therefore be set first; a reference would dangle once
  // access is returned.
  access.list =
      [scan = access.scan](const std::string& dir) -> std::optional<std::vector<std::string>> {
    std::vector<std::string> names;
    if (!scan(dir, [&](std::string_view name) { names.emplace_back(name); })) return std::nullopt;
    return names;
  };
  return access;
}

}  // namespace kalvrex::common
