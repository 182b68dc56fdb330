#pragma once
// What the archive tests share: a fake host with a home (for the run log)
// and an inbound directory that is current, settings set to a known state,
// and archives built or read with libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_home.h"
#include "support/made_archive.h"

namespace kalvrex::testing_archive {

class ArchiveTest : public fakes::FakeHomeTest {
 protected:
  void SetUp() override {
    FakeHomeTest::SetUp();
    Settings.ARCnoARC = "YES";
    Settings.HDRinARC = "YES";
    Settings.OverwriteDIZ = "NO";
    Settings.FilBBS = "NO";
    Settings.Counter = "NO";
  }

  // Lines logged since LogMark() was taken.
  std::size_t LogMark() const { return LogLines().size(); }
  std::vector<std::string> LogSince(std::size_t mark) const {
    const std::vector<std::string> lines = LogLines();
    return std::vector<std::string>(
        lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark, lines.size())), lines.end());
  }

  // A new empty directory under /in, made current: one for each table case.
  std::string EnterFreshDir() {
    const std::string dir = In("case" + std::to_string(++cases_));
    host.files.AddDir(dir);
    host.files.ChangeDir(dir);
    return dir;
  }

 private:
  int cases_ = 0;
};

using fakes::MakeArchive;
using fakes::Members;

// A real archive made by another program, from the shared fixtures.
inline std::string ReadFixture(const std::string& name) {
  const std::string path = std::string(KALVREX_FIXTURES) + "/archives/" + name;
  std::ifstream in(path, std::ios::binary);
  // A missing fixture fails the test: an empty text would let it check nothing.
  if (!in) throw std::runtime_error("missing fixture " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bytes of a member, as libarchive reads them.
inline std::string MemberBytes(const std::string& archive_bytes, const std::string& name) {
  struct archive* a = archive_read_new();
  archive_read_support_format_all(a);
  archive_read_support_filter_all(a);
  archive_read_open_memory(a, archive_bytes.data(), archive_bytes.size());
  std::string bytes;
  struct archive_entry* entry = nullptr;
  while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    if (name != archive_entry_pathname(entry)) continue;
    char block[4096];
    la_ssize_t got = 0;
    while ((got = archive_read_data(a, block, sizeof block)) > 0)
      bytes.append(block, static_cast<std::size_t>(got));
    break;
  }
  archive_read_free(a);
  return bytes;
}

}  // namespace kalvrex::testing_archive
