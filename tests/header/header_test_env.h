#pragma once
// What the header tests share: a fake host with a home (for the run log) and
// an inbound directory that is current, the settings in a known state, and
// readers for the log and the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/command_table.h"
#include "driver/cp866.h"
#include "driver/run_log.h"
#include "driver/settings.h"
#include "platform/console.h"
#include "support/fake_host.h"

namespace kalvrex::testing_header {

using Lines = std::vector<std::string>;

// Lines of a CR LF text; a last line without a line end counts too.
inline Lines SplitCrLf(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return lines;
}

class HeaderTest : public ::testing::Test {
 protected:
  static constexpr const char* kLog = "/home/kalvrex.log";

  void SetUp() override {
    host.files.AddDir("/home");
    host.files.AddDir("/in");
    HomeDir = "/home/";
    OutDir = "";
    BoxCount = 0;
    CurrentFile = "";
    Settings = SettingsRecord{};
    Settings.Counter = "NO";
    Settings.DelHdr = "YES";
    Settings.FilBBS = "YES";
    Settings.OverwriteDIZ = "NO";
    Settings.ARCnoARC = "YES";
    Settings.MainBox = "/in/";
    Settings.HDRinARC = "YES";
    Settings.From = "Пришло из эхи:"_cp;
    Settings.WriteFr = "YES";
    Settings.UseAUUEcfg = "NO";
    Settings.AUUEPath = "/home/";
    StartRunLog();
    host.files.ChangeDir("/in");
  }

  // The lines that followed the log's six header lines.
  Lines LogLines() const {
    const Lines all = SplitCrLf(host.files.Contents(kLog));
    return Lines(all.begin() + std::min<std::size_t>(6, all.size()), all.end());
  }

  // How often the log holds exactly this line.
  long Logged(const std::string& line) const {
    const Lines lines = LogLines();
    return std::count(lines.begin(), lines.end(), line);
  }

  std::string In(const std::string& name) const { return "/in/" + name; }
  std::string Diz() const { return host.files.Contents(In("file_id.diz")); }

  // The console as "text@colour" lines, blank lines included.
  Lines ConsoleLines() const {
    Lines shown;
    for (const auto& line : host.console.lines()) {
      shown.push_back(line.text + "@" + std::to_string(line.color));
    }
    return shown;
  }

  // An archiver that finds a description of its own in PACK.ZIP.
  void ZipCarriesDescription() {
    host.commands.effect = [this](std::string_view, std::string_view arguments) {
      if (arguments == ExtractionRow(ArchiveKind::ZIP, "PACK.ZIP")) {
        host.files.AddFile(host.files.CurrentDir() + "/file_id.diz", "From the archive\r\n");
      }
      return platform::ChildOutcome{};
    };
  }

  fakes::FakeHost host;
};

inline std::string Red(std::string_view text) {
  return std::string(text) + "@" + std::to_string(platform::kRed);
}
inline std::string InColor(std::string_view text, int color) {
  return std::string(text) + "@" + std::to_string(color);
}

}  // namespace kalvrex::testing_header
