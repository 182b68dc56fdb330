// Names as Linux senders write them (long, lower case) through the built
// program, the built-in interpreter and the kit, in a scan and in a saved
// record, each run twice. The archives are read back with lsar, a reader
// that is not the kit's own (bsdtar takes a stored RAR that holds a ZIP for
// the ZIP).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// A received file: plain bytes, or an archive made of these members.
struct Upload {
  std::string name;
  std::string subject;
  std::string bytes;                           // a plain file's bytes
  std::map<std::string, std::string> members;  // an archive's, made by the kit or zip
};

// What the area's directory holds after each run. A member in braces
// ("{H1.HDR}") is the header a scan packs; the saved walk packs none.
struct Row {
  const char* what;
  std::vector<Upload> uploads;
  int exit_code;
  std::string files_bbs;
  std::vector<std::string> names;                         // the directory, sorted
  std::map<std::string, std::set<std::string>> archives;  // archive: its members
  // A saved-headers file is never changed, so a second walk of it handles
  // again every record whose file is still there: an archive that keeps its
  // own description is listed once more (two calls, two entries).
  bool saved_rerun_lists_again = false;
  bool failing_rar = false;  // a rar that fails: nothing can be packed anew
  // The saved walk packs no archive that has its own description, so such a
  // file is never kept there.
  bool scan_only = false;
};

enum class Walk { kScan, kSaved };

void PrintTo(const Row& row, std::ostream* os) { *os << row.what; }
void PrintTo(Walk walk, std::ostream* os) { *os << (walk == Walk::kScan ? "scan" : "saved walk"); }

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string HeaderName(std::size_t i) { return "H" + std::to_string(i + 1) + ".HDR"; }

std::set<std::string> ForWalk(const std::set<std::string>& members, Walk walk) {
  std::set<std::string> out;
  for (const std::string& name : members) {
    if (name.front() != '{') {
      out.insert(name);
    } else if (walk == Walk::kScan) {
      out.insert(name.substr(1, name.size() - 2));
    }
  }
  return out;
}

class LongNamesTest : public ::testing::TestWithParam<std::tuple<Row, Walk>> {
 protected:
  void SetUp() override {
    area = t.Dir("AREA");
    // DelHdr, FilBBS, HDRinARC and ARCnoARC keep their defaults (YES).
    WriteFile(t.home() / "kalvrex.cfg",
              "UseAUUEcfg NO\r\nMainBox ..\\AREA\r\nWriteFr NO\r\nfilebox R50.SOFT ..\\AREA\r\n");
    fakes = t.Dir("FAKES");
    WriteFile(fakes / "rar", "#!/bin/sh\nexit 1\n");
    fs::permissions(fakes / "rar", fs::perms::owner_all);
  }

  void Receive(const Upload& upload) {
    if (upload.members.empty()) {
      WriteFile(area / upload.name, upload.bytes);
      return;
    }
    const fs::path make = t.Dir("MAKE");
    std::string list;
    for (const auto& [member, bytes] : upload.members) {
      WriteFile(make / member, bytes);
      list += " " + member;
    }
    std::string lower = upload.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const bool zip = lower.ends_with(".zip");
    const std::string command =
        zip ? "zip -q T.ZIP" + list
            : std::string(KALVREX_KIT_DIR) + "/rar a -o- -av- -c- -std T.RAR" + list;
    ASSERT_EQ(system(("cd '" + make.string() + "' && " + command + " >/dev/null").c_str()), 0);
    fs::rename(make / (zip ? "T.ZIP" : "T.RAR"), area / upload.name);
    fs::remove_all(make);
  }

  RunResult RunWalk(Walk walk, bool failing_rar) {
    const std::string search =
        failing_rar ? fakes.string() + ":" + KALVREX_KIT_DIR : std::string(KALVREX_KIT_DIR);
    // A saved-headers file whose name is longer than 8.3 is looked up whole.
    return t.Run({walk == Walk::kScan ? "/h" : "saved-headers-2026.txt"},
                 {{"KALVREX_PATH", search}});
  }

  TestHome t;
  fs::path area;
  fs::path fakes;
};

TEST_P(LongNamesTest, EndsAsTheHostSaysTwiceInARow) {
  const auto& [row, walk] = GetParam();
  std::string saved;
  for (std::size_t i = 0; i < row.uploads.size(); ++i) {
    const Upload& upload = row.uploads[i];
    Receive(upload);
    const std::string record =
        "Area:   R50.SOFT\r\nSubj:   " + upload.subject + "\r\nFile:   " + upload.name + "\r\n";
    if (walk == Walk::kScan) WriteFile(area / HeaderName(i), record);
    saved += record;
  }
  if (walk == Walk::kSaved) WriteFile(t.home() / "saved-headers-2026.txt", saved);

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult r = RunWalk(walk, row.failing_rar);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.console;
    std::string bbs = row.files_bbs;
    if (walk == Walk::kSaved && row.saved_rerun_lists_again && run == 2) bbs += row.files_bbs;
    EXPECT_EQ(ReadFile(area / "files.bbs"), bbs);
    std::vector<std::string> names = row.names;
    // The rerun finds the description that the first run added, lists it and
    // deletes it (FilBBS "YES").
    if (walk == Walk::kSaved && row.saved_rerun_lists_again && run == 2) {
      std::erase(names, "file_id.diz");
    }
    EXPECT_EQ(Names(area), names);
    for (const auto& [archive, members] : row.archives) {
      // lsar's first line names the archive and its format.
      EXPECT_EQ(Members(area, "lsar '" + archive + "' | tail -n +2"), ForWalk(members, walk))
          << archive;
    }
  }
}

const std::string kLongTail = "a-file-whose-name-is-long-enough-to-push-the-command-tail.txt";

const Row kRows[] = {
    {"a name longer than 12 characters is found, packed and listed whole",
     {{"release-notes-2026.txt", "Release notes", "notes", {}}},
     0,
     "release-notes-2026.RAR Release notes\r\n",
     {"file_id.diz", "files.bbs", "release-notes-2026.RAR"},
     {{"release-notes-2026.RAR", {"release-notes-2026.txt", "file_id.diz", "{H1.HDR}"}}}},
    {"tools.rar is added to, never packed into itself, and listed under its own name",
     {{"tools.rar", "My tools", "", {{"FILE_ID.DIZ", "Its own tools\r\n"}, {"TOOLS.EXE", "MZ"}}}},
     0,
     "tools.rar   Its own tools\r\n",
     {"files.bbs", "tools.rar"},
     {{"tools.rar", {"FILE_ID.DIZ", "TOOLS.EXE", "{H1.HDR}"}}},
     true},
    {"tools.zip goes into tools.RAR and no new tools.zip is made",
     {{"tools.zip", "Doc tools", "", {{"DOC.TXT", "documentation"}}}},
     0,
     "tools.RAR   Doc tools\r\n",
     {"file_id.diz", "files.bbs", "tools.RAR"},
     {{"tools.RAR", {"tools.zip", "file_id.diz", "{H1.HDR}"}}}},
    {"two long names that share a prefix go into two archives",
     {{"linux-tools-1.2.3.tar.gz", "Tools 1.2.3", "three", {}},
      {"linux-tools-1.2.4.tar.gz", "Tools 1.2.4", "four", {}}},
     0,
     "linux-tools-1.2.3.tar.RAR Tools 1.2.3\r\nlinux-tools-1.2.4.tar.RAR Tools 1.2.4\r\n",
     {"file_id.diz", "files.bbs", "linux-tools-1.2.3.tar.RAR", "linux-tools-1.2.4.tar.RAR"},
     {{"linux-tools-1.2.3.tar.RAR", {"linux-tools-1.2.3.tar.gz", "file_id.diz", "{H1.HDR}"}},
      {"linux-tools-1.2.4.tar.RAR", {"linux-tools-1.2.4.tar.gz", "file_id.diz", "{H2.HDR}"}}}},
    {"my.rarities.txt is the plain file it is",
     {{"my.rarities.txt", "Rarities", "rare", {}}},
     0,
     "my.rarities.RAR Rarities\r\n",
     {"file_id.diz", "files.bbs", "my.rarities.RAR"},
     {{"my.rarities.RAR", {"my.rarities.txt", "file_id.diz", "{H1.HDR}"}}}},
    {"MY-LONG-TOOLS.ZIP gets its adding command",
     {{"MY-LONG-TOOLS.ZIP", "Long tools", "", {{"DOC.TXT", "documentation"}}}},
     0,
     "MY-LONG-TOOLS.ZIP Long tools\r\n",
     {"MY-LONG-TOOLS.ZIP", "file_id.diz", "files.bbs"},
     {{"MY-LONG-TOOLS.ZIP", {"DOC.TXT", "file_id.diz", "{H1.HDR}"}}},
     true},
    {"a command longer than 126 characters reaches the archiver whole",
     {{kLongTail, "Long tail", "tail", {}}},
     0,
     "a-file-whose-name-is-long-enough-to-push-the-command-tail.RAR Long tail\r\n",
     {"a-file-whose-name-is-long-enough-to-push-the-command-tail.RAR", "file_id.diz", "files.bbs"},
     {{"a-file-whose-name-is-long-enough-to-push-the-command-tail.RAR",
       {kLongTail, "file_id.diz", "{H1.HDR}"}}}},
    {"a kept file's entry from its own description is cut back with the rest",
     {{"pack.zip", "Pack", "", {{"FILE_ID.DIZ", "Packed\r\n"}, {"DOC.TXT", "documentation"}}}},
     7,
     "",
     {"H1.HDR", "files.bbs", "pack.zip"},
     {{"pack.zip", {"FILE_ID.DIZ", "DOC.TXT", "{H1.HDR}"}}},
     false,
     true,
     true},
};

std::vector<Row> SavedRows() {
  std::vector<Row> rows;
  for (const Row& row : kRows) {
    if (!row.scan_only) rows.push_back(row);
  }
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Row, Walk>>& info) {
  std::string name = std::get<1>(info.param) == Walk::kScan ? "scan_" : "saved_";
  for (const char* c = std::get<0>(info.param).what; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scan, LongNamesTest,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Walk::kScan)),
                         RowName);
INSTANTIATE_TEST_SUITE_P(Saved, LongNamesTest,
                         ::testing::Combine(::testing::ValuesIn(SavedRows()),
                                            ::testing::Values(Walk::kSaved)),
                         RowName);

}  // namespace
}  // namespace kalvrex::e2e
