#pragma once
// The fault sweeps' common ground: an inbound of a few dozen headers (plain
// files and archives of every kind, made with the kit and Debian's tools),
// runs of the built program over it, and the checks that no fault may break:
// every received file is in its place or proven inside its archive,
// files.bbs holds only whole entries, and no entry is doubled for a file a
// run had finished.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalvrex::sweep {

namespace fs = std::filesystem;

// Under the sanitizers each run of the program costs several times more, so
// the sweeps there take every fourth point; the normal build takes them all.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kSanitizerStride = 4;
#else
inline constexpr long kSanitizerStride = 1;
#endif

// Where the sweeps work: a tmpfs (/dev/shm) when there is one, else the
// system's temporary directory.
fs::path SweepTempRoot();

// A fresh directory under SweepTempRoot(), removed at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Received {
  std::string name;                            // as it came in, e.g. "P03.TXT" or "A07.ARJ"
  std::string bytes;                           // as it came in
  std::map<std::string, std::string> members;  // an archive's own members
};

// The work directory's layout: W/home (kalvrex.cfg) and W/IN, the inbound.
struct Inbound {
  std::vector<Received> received;
  fs::path made;  // the pristine copy, to start every trial from
};

// Makes the inbound once per process, under the system's temporary directory,
// and removes it when the process ends.
const Inbound& SweepInbound();

// Copies the pristine inbound and home into work (which must exist).
void Lay(const fs::path& work, const std::string& home = "home");

struct Run {
  std::map<std::string, std::string> env;  // beside PATH, LANG and the kit's list
  std::string home = "home";               // below the work directory
  fs::path console = "/dev/null";          // where standard output goes
  std::string argument = "/h";             // "/h": the scan; a name: that saved-headers file
};

// The saved walk of a record for every plain file of the inbound
// (SAVED.TXT in the home "saved-home", routed to IN).
Run SavedWalk(std::map<std::string, std::string> env = {});

// Starts the program on the work directory's inbound (a scan, "/h"); Wait
// gives its exit code, 128 + the signal when one ended it.
pid_t Start(const fs::path& work, const Run& run);
int Wait(pid_t pid);
int RunToEnd(const fs::path& work, const Run& run = {});

// The environment that preloads the fault shim, beside env.
std::map<std::string, std::string> WithFaultShim(std::map<std::string, std::string> env);

// A run to the end on a fresh copy, counted by the shim; made once a process.
struct CleanRun {
  std::map<std::string, std::string> listed;  // its whole entries, by name
  long events = 0;                            // the shim's events
  long writes = 0;                            // of them, writes to files
  std::string outcome;                        // Outcome() of its inbound
};
const CleanRun& Clean();
const CleanRun& CleanSaved();

// The base names whose headers are gone: the files a run finished.
std::set<std::string> Finished(const fs::path& work);

// Everything that breaks the three properties, one line each; empty when
// they hold. listed: the whole entries of a clean run, keyed by name.
std::vector<std::string> Faults(const fs::path& work, const std::set<std::string>& finished_before,
                                const std::map<std::string, std::string>& listed);

// The entries of a files.bbs: name (first word) to the whole entry text.
// An entry is its first line and the continuation lines (starting with a
// blank) below it. Bytes after the last line end count as a torn entry.
struct Entries {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string torn;
};
Entries ReadEntries(const fs::path& files_bbs);

// The inbound as a comparable text: every name with its bytes, archives by
// their members' names and bytes; files.bbs byte for byte.
std::string Snapshot(const fs::path& in);
// What a run must leave whatever happened to it on the way: the snapshot
// without file_id.diz, the scratch description each header writes anew.
std::string Outcome(const fs::path& in);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);

}  // namespace kalvrex::sweep
