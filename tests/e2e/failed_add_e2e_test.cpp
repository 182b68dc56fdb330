// An archiver that fails to add to a received archive, through the built
// program and the real kit, in the directory scan and in the saved-headers
// walk: the archive stays as it came, files.bbs as it was, the header (or
// the saved-headers file) stays, the log says which code the archiver
// returned, and the run ends with 7 without its final message. A rerun
// with the fault gone finishes the file once; with the fault still there it
// ends the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

constexpr const char* kOlder = "OLD.ZIP     older\r\n";

int Sh(const fs::path& dir, const std::string& command) {
  return system(("cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1").c_str());
}

std::string Kit(const std::string& program) { return std::string(KALVREX_KIT_DIR) + "/" + program; }

std::string Header(const std::string& file) {
  return "Area:   R50.SOFT\r\nSubj:   Received " + file + "\r\nFile:   " + file + "\r\n";
}

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A RAR 4 archive with the "locked" flag set in its main header, the
// header's CRC made right: an archive no archiver may change.
std::string Locked(std::string rar) {
  constexpr std::size_t kMain = 7;  // after the marker block
  const std::size_t size = static_cast<unsigned char>(rar[kMain + 5]) |
                           static_cast<std::size_t>(static_cast<unsigned char>(rar[kMain + 6]))
                               << 8;
  rar[kMain + 3] = static_cast<char>(rar[kMain + 3] | 0x04);
  const std::uint32_t crc = Crc32(std::string_view(rar).substr(kMain + 2, size - 2));
  rar[kMain] = static_cast<char>(crc & 0xFF);
  rar[kMain + 1] = static_cast<char>((crc >> 8) & 0xFF);
  return rar;
}

// The archives, made once for every case.
struct Received {
  std::string whole_zip;   // DOCS.ZIP
  std::string locked_rar;  // GAME.RAR, with its own FILE_ID.DIZ
  std::string arj;         // UTIL.ARJ
};

const Received& Archives() {
  static const Received made = [] {
    TestHome t;
    const fs::path make = t.Dir("make");
    Received r;
    WriteFile(make / "DOC.TXT", std::string(4000, 'd'));
    EXPECT_EQ(Sh(make, "zip -q DOCS.ZIP DOC.TXT"), 0);
    r.whole_zip = ReadFile(make / "DOCS.ZIP");
    WriteFile(make / "FILE_ID.DIZ", "Game of the year\r\n");
    WriteFile(make / "GAME.EXE", "MZ game");
    EXPECT_EQ(Sh(make, Kit("rar") + " a -o- -av- -c- -std GAME.RAR FILE_ID.DIZ GAME.EXE"), 0);
    r.locked_rar = Locked(ReadFile(make / "GAME.RAR"));
    WriteFile(make / "UTIL.COM", "util");
    EXPECT_EQ(Sh(make, "arj a UTIL.ARJ UTIL.COM"), 0);
    r.arj = ReadFile(make / "UTIL.ARJ");
    return r;
  }();
  return made;
}

enum class Walk { kScan, kSaved };

struct Case {
  const char* what;
  std::string file;
  std::string bytes;
  std::map<std::string, std::string> fault;  // the environment that makes it fail
  bool fault_goes;                           // a rerun without it can finish the file
  const char* code;                          // what the archiver returned
  const char* time_limit;                    // the time-limit line, when one is expected
};

std::vector<Case> Cases() {
  const Received& r = Archives();
  return {
      {"a received ZIP cut short",
       "DOCS.ZIP",
       r.whole_zip.substr(0, r.whole_zip.size() / 2),
       {},
       false,
       "1",
       nullptr},
      {"a RAR marked locked", "GAME.RAR", r.locked_rar, {}, false, "1", nullptr},
      {"a ZIP on a full disk",
       "DOCS.ZIP",
       r.whole_zip,
       {{"LD_PRELOAD", KALVREX_FAULT_SHIM},
        {"ASAN_OPTIONS", "verify_asan_link_order=0"},
        {"KALVREX_FAULT_FULL_CHILDREN", "1"}},
       true,
       "1",
       nullptr},
      // The hung back end's front end is ended by SIGTERM.
      {"an ARJ back end that hangs",
       "UTIL.ARJ",
       r.arj,
       {{"KALVREX_CHILD_TIMEOUT", "2"}},
       true,
       "143",
       "Команда arj прервана: работала дольше 2 сек."},
  };
}

// A home whose inbound IN holds one received archive and a files.bbs
// listing an older file; the scan finds the archive's header there, the
// saved walk a record routed there.
class Node {
 public:
  Node(const Case& c, Walk walk) : c_(c), walk_(walk), in_(t_.Dir("IN")), tools_(t_.Dir("tools")) {
    if (walk == Walk::kScan) {
      WriteFile(t_.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
      WriteFile(in_ / HeaderName(), Header(c.file));
    } else {
      // The saved walk adds to an archive only when it writes the
      // description itself, here also for the RAR's own.
      WriteFile(t_.home() / "kalvrex.cfg",
                "UseAUUEcfg NO\r\nOverwriteDIZ YES\r\nMainBox ..\\IN\r\n"
                "filebox R50.SOFT ..\\IN\r\n");
      WriteFile(t_.home() / "SAVED.TXT", Header(c.file));
    }
    WriteFile(in_ / c.file, c.bytes);
    WriteFile(in_ / "files.bbs", kOlder);
    // A back end that never ends, first on the kit's search path.
    WriteFile(tools_ / "arj", "#!/bin/sh\nexec sleep 120\n");
    ::chmod((tools_ / "arj").c_str(), 0755);
  }

  RunResult Run(bool with_fault) const {
    std::map<std::string, std::string> env = {{"KALVREX_PATH", KALVREX_KIT_DIR}};
    if (with_fault) {
      for (const auto& [key, value] : c_.fault) env[key] = value;
      if (c_.time_limit != nullptr) env["PATH"] = tools_.string() + ":/usr/bin:/bin";
    }
    return t_.Run({walk_ == Walk::kScan ? "/h" : "SAVED.TXT"}, env);
  }

  // Where the header of the file lives: in the inbound, or the saved file.
  fs::path HeaderPath() const {
    return walk_ == Walk::kScan ? in_ / HeaderName() : t_.home() / "SAVED.TXT";
  }
  std::string HeaderName() const { return c_.file.substr(0, c_.file.find('.')) + ".HDR"; }

  std::vector<std::string> Log() const { return LogLinesUtf8(t_.home() / "kalvrex.log"); }

  TestHome t_;
  const Case& c_;
  Walk walk_;
  fs::path in_;
  fs::path tools_;
};

long Count(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

// What a failed run must leave, and say.
void ExpectKept(const Node& node, const RunResult& r) {
  const Case& c = node.c_;
  EXPECT_EQ(r.exit_code, 7) << r.console;
  EXPECT_EQ(r.console.find("Работа успешно завершена."), std::string::npos) << r.console;
  EXPECT_EQ(ReadFile(node.in_ / c.file), c.bytes) << "the archive as it came";
  EXPECT_EQ(ReadFile(node.in_ / "files.bbs"), kOlder) << "files.bbs as it was";
  EXPECT_EQ(ReadFile(node.HeaderPath()), Header(c.file)) << "the header stays";
  EXPECT_FALSE(fs::exists(node.in_ / "kalvrex.int")) << "no work left for a rerun to finish";
  const std::vector<std::string> log = node.Log();
  EXPECT_EQ(Count(log, "Файл " + c.file + " оставлен: архиватор вернул код " + c.code + "."), 1);
  // Only the adding command hangs: the description is read without the back end.
  const long ended = std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.find(" прервана: работала дольше ") != std::string::npos;
  });
  EXPECT_EQ(ended, c.time_limit != nullptr ? 1 : 0);
  if (c.time_limit != nullptr) {
    EXPECT_EQ(Count(log, c.time_limit), 1);
  }
  EXPECT_EQ(Count(log, "Работа успешно завершена."), 0);
}

class FailedAddTest : public ::testing::TestWithParam<Walk> {};

TEST_P(FailedAddTest, TheFileIsKeptAsItCameAndTheRunEndsWithSeven) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const Node node(c, GetParam());
    ExpectKept(node, node.Run(true));

    const RunResult rerun = node.Run(!c.fault_goes);
    if (!c.fault_goes) {
      ExpectKept(node, rerun);
      continue;
    }
    // With the fault gone the rerun does the whole work, once.
    EXPECT_EQ(rerun.exit_code, 0) << rerun.console;
    const std::string bbs = ReadFile(node.in_ / "files.bbs");
    EXPECT_EQ(bbs.rfind(kOlder, 0), 0u) << bbs;
    const std::string listed = c.file + std::string(12 - c.file.size(), ' ') + "Received ";
    EXPECT_NE(bbs.find(listed), std::string::npos) << bbs;
    EXPECT_EQ(bbs.find(listed, bbs.find(listed) + 1), std::string::npos) << "listed once: " << bbs;
    EXPECT_NE(ReadFile(node.in_ / c.file), c.bytes) << "added to";
    if (GetParam() == Walk::kScan) {
      EXPECT_FALSE(fs::exists(node.HeaderPath()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothWalks, FailedAddTest, testing::Values(Walk::kScan, Walk::kSaved),
                         [](const testing::TestParamInfo<Walk>& walk) {
                           return walk.param == Walk::kScan ? "Scan" : "SavedHeaders";
                         });

}  // namespace
}  // namespace kalvrex::e2e
