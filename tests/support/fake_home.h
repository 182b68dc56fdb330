#pragma once
// A fake host laid out as a sysop's: /home holds the run log (started), /in
// is the current directory, and a fresh run is installed. Layers above the run build their fixtures
// on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/run_context.h"
#include "run/run_log.h"
#include "run/settings.h"
#include "support/fake_host.h"

namespace kalvrex::fakes {

// Lines of a CR LF text; a last line without a line end counts too.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

// A run of its own for each test: the program-wide values start as a run
// finds them before its start, and its locks, drive letters, log path and
// keyword files start empty and go with it. Made after the fake host, gone
// before it.
inline int ClearProgramValues() {
  Settings = SettingsRecord{};
  HomeDir = "";
  OutDir = "";
  BoxCount = 0;
  SavedHeadersName = "";
  SystemLogOn = false;
  return 0;
}
struct FakeRun {
  int cleared = ClearProgramValues();
  RunContext context{"waiting for "};
  ScopedRun installed{context};
};

// The layout on a fresh fake host, for the installed run; the fuzzing
// harnesses use it too.
inline void LayOutSysopHome(FakeHost& host) {
  host.files.AddDir("/home");
  host.files.AddDir("/in");
  HomeDir = "/home/";
  StartRunLog();
  host.files.ChangeDir("/in");
}

class FakeHomeTest : public ::testing::Test {
 protected:
  static constexpr const char* kLog = "/home/kalvrex.log";

  // Files left open, but the log, which the run keeps open between lines.
  std::size_t OpenFilesButTheLog() const { return host.files.open_files_but(kLog); }

  void SetUp() override { LayOutSysopHome(host); }

  // The lines that followed the log's six header lines.
  std::vector<std::string> LogLines() const {
    const std::vector<std::string> all = SplitCrLf(host.files.Contents(kLog));
    return std::vector<std::string>(
        all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(6, all.size())), all.end());
  }

  std::string In(const std::string& name) const { return "/in/" + name; }

  FakeHost host;
  FakeRun run;
};

}  // namespace kalvrex::fakes
