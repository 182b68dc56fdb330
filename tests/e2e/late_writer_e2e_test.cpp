// A mailer that opens a received file for writing while Kalvrex packs it,
// through the real binary, the real kernel's leases and the kit: the file is
// kept whole with the mailer's later bytes, its header waits, and no code
// is owed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "e2e_support.h"

namespace kalvrex::e2e {
namespace {

// Stands first on the search list as rar: starts the mailer, waits until
// its open of the file is breaking Kalvrex's lease (the kernel shows that
// in /proc/locks), then packs with the kit's rar.
const char kLateWriterRar[] =
    "#!/bin/sh\n"
    "inode=$(stat -c %i NEWS.TXT)\n"
    "( exec 3>>NEWS.TXT; printf ' and the rest' >&3; touch writer.done ) &\n"
    "i=0\n"
    "while ! grep BREAKING /proc/locks | grep -q \":$inode \" && [ $i -lt 200 ]; do\n"
    "  sleep 0.05; i=$((i+1))\n"
    "done\n"
    "exec \"$KIT_DIR/rar\" \"$@\"\n";

TEST(LateWriterE2eTest, AWriterThatComesDuringThePackingKeepsTheFileWhole) {
  TestHome t;
  const fs::path in = t.Dir("IN");
  const fs::path fakes = t.Dir("FAKES");
  WriteFile(t.home() / "kalvrex.cfg", "UseAUUEcfg NO\r\nMainBox ..\\IN\r\n");
  WriteFile(in / "NEWS.HDR", "Area:   R50.NEWS\r\nSubj:   news\r\nFile:   NEWS.TXT\r\n");
  WriteFile(in / "NEWS.TXT", "the first half");
  WriteFile(fakes / "rar", kLateWriterRar);
  fs::permissions(fakes / "rar", fs::perms::owner_all);

  const RunResult r = t.Run({"/h"}, {{"KALVREX_PATH", fakes.string() + ":" + KALVREX_KIT_DIR},
                                     {"KIT_DIR", KALVREX_KIT_DIR}});
  EXPECT_EQ(r.exit_code, 0) << r.console;
  // The mailer finishes once the lease is given back.
  for (int i = 0; i < 400 && !fs::exists(in / "writer.done"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(ReadFile(in / "NEWS.TXT"), "the first half and the rest");
  EXPECT_TRUE(fs::exists(in / "NEWS.HDR"));
  EXPECT_FALSE(fs::exists(in / "files.bbs"));
  const auto log = LogLinesUtf8(t.home() / "kalvrex.log");
  EXPECT_NE(std::find(log.begin(), log.end(), "Файл NEWS.TXT еще принимается: NEWS.HDR оставлен."),
            log.end());
}

}  // namespace
}  // namespace kalvrex::e2e
