#pragma once
// What the archive tests share: a fake host with a home (for the run log)
// and an inbound directory that is current, settings set to a known state,
// and archives built or read with libarchive.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/archive_bytes.h"
#include "support/fake_home.h"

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

using testing_support::MakeArchive;
using testing_support::MemberBytes;
using testing_support::Members;

// A real archive made by another program, from the shared fixtures.
inline std::string ReadFixture(const std::string& name) {
  const std::string path = std::string(KALVREX_FIXTURES) + "/archives/" + name;
  std::ifstream in(path, std::ios::binary);
  // A missing fixture fails the test: an empty text would let it check nothing.
  if (!in) throw std::runtime_error("missing fixture " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kalvrex::testing_archive
