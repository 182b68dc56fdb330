#pragma once
// Reports of names added to and removed from watched directories, queued by
// the kernel inside the very call that changes an entry: a change made by
// this process comes before its next look at the queue, a child's before the
// child's exit. So an index of names kept by these reports stays exact.
#include <memory>
#include <string>
#include <vector>

namespace kalvrex::common {

struct DirChange {
  enum class Kind {
    kAdded,    // name now stands in the directory
    kRemoved,  // name no longer does
    kGone,     // the directory itself was removed, moved or unmounted
  };
  int watch = -1;
  Kind kind = Kind::kAdded;
  std::string name;
};

class DirWatcher {
 public:
  virtual ~DirWatcher() = default;
  // A watch on the directory, or -1 when none can be had (no notification
  // here, the limit reached, a network file system that would not report a
  // change made on another machine). Two paths of one directory may share
  // one watch.
  virtual int Watch(const std::string& dir) = 0;
  virtual void Unwatch(int watch) = 0;
  // Appends every report queued so far, without waiting. False when reports
  // were lost (the queue overflowed): nothing known may be trusted then.
  virtual bool Drain(std::vector<DirChange>* changes) = 0;
};

// The host's notification (inotify); its descriptor is not inherited.
std::unique_ptr<DirWatcher> MakeHostDirWatcher();

}  // namespace kalvrex::common
