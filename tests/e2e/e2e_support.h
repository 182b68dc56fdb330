#pragma once
// Running the built program in a home of its own.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalvrex::e2e {

namespace fs = std::filesystem;

struct RunResult {
  int exit_code = -1;
  std::string console;  // standard output, as written
};

// A fresh directory with a copy of the program in it: a home of its own.
class TestHome {
 public:
  TestHome();
  ~TestHome();
  const fs::path& root() const { return root_; }  // holds home/ and work dirs
  fs::path home() const { return root_ / "home"; }
  fs::path Dir(const std::string& name) const;  // created under root()
  // Moves the program's copy to path (under root()), from where it is run
  // from then on: a layout other than a home of its own.
  void MoveProgram(const fs::path& path);
  // A copy of the kit's programs in root()/kit, its directory given back:
  // a run as another user reaches them there even where the build tree is
  // closed to that user (a clone in a directory of mode 0700).
  fs::path KitCopy() const;
  // From then on the program's standard error (its children's with it)
  // goes to a file instead of the test's own; Errors() reads the last run's.
  void CaptureErrors() { capture_errors_ = true; }
  std::string Errors() const;
  // Runs the program from cwd (default: root()) with the given words.
  RunResult Run(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& env = {}, const fs::path& cwd = {}) const;
  // The same start without the wait, for a test that signals the program:
  // its pid. SIGTERM, SIGINT and SIGHUP reach it with their default
  // handling, whatever the test runner ignores.
  pid_t Start(const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {}, const fs::path& cwd = {}) const;
  // Waits for a started program: how it ended (128 + the signal that ended
  // it) and its console.
  RunResult Wait(pid_t pid) const;

 private:
  fs::path root_;
  fs::path program_;
  bool capture_errors_ = false;
};

// Runs a host command in dir and gives its standard output (its errors go
// to the null device).
std::string Output(const fs::path& dir, const std::string& command);

// The member names a reader's listing command prints, one a line.
std::set<std::string> Members(const fs::path& dir, const std::string& list_command);

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);
// CP866 bytes as iconv would give them in UTF-8.
std::string Cp866ToUtf8ByIconv(const std::string& cp866);
// The lines of a CR LF file, CP866 converted to UTF-8.
std::vector<std::string> LogLinesUtf8(const fs::path& log);

}  // namespace kalvrex::e2e
