#pragma once
// What the header tests share: a fake host with a home (for the run log) and
// an inbound directory that is current, the settings in a known state, and
// readers for the log and the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/command_table.h"
#include "platform/console.h"
#include "support/archive_bytes.h"
#include "support/fake_home.h"
#include "text/cp866.h"

namespace kalvrex::testing_header {

using Lines = std::vector<std::string>;

using fakes::SplitCrLf;

class HeaderTest : public fakes::FakeHomeTest {
 protected:
  void SetUp() override {
    FakeHomeTest::SetUp();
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
    host.commands.effect = [this](std::string_view, std::string_view arguments) {
      PlayNewArchive(arguments);
      return platform::ChildOutcome{};
    };
  }

  // The new-archive row played as a working archiver: BASE.rar then holds
  // the file's bytes, so the file is proven packed and may go.
  void PlayNewArchive(std::string_view arguments) {
    constexpr std::string_view kRow = " /c rar a -o- -av- -c- -std ";
    if (!arguments.starts_with(kRow)) return;
    std::string_view rest = arguments.substr(kRow.size());
    const std::string archive(rest.substr(0, rest.find(' ')));
    rest.remove_prefix(archive.size() + 1);
    const std::string file(rest.substr(0, rest.find(' ')));
    const std::string dir = host.files.CurrentDir() + "/";
    if (!host.files.Exists(dir + file)) return;
    host.files.AddFile(dir + archive,
                       testing_support::MakeArchive({{file, host.files.Contents(dir + file)}}));
  }

  // How often the log holds exactly this line.
  long Logged(const std::string& line) const {
    const Lines lines = LogLines();
    return std::count(lines.begin(), lines.end(), line);
  }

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
      if (arguments == ExtractionCommandFor(ArchiveKind::ZIP, "PACK.ZIP")) {
        host.files.AddFile(host.files.CurrentDir() + "/file_id.diz", "From the archive\r\n");
      }
      PlayNewArchive(arguments);
      return platform::ChildOutcome{};
    };
  }
};

inline std::string Red(std::string_view text) {
  return std::string(text) + "@" + std::to_string(platform::kRed);
}
inline std::string InColor(std::string_view text, int color) {
  return std::string(text) + "@" + std::to_string(color);
}

}  // namespace kalvrex::testing_header
