#include "keyfile/scan_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_home.h"
#include "support/fake_host.h"

namespace kalvrex {
namespace {

// The head of the plan as the run and --check both read it: OutDir only
// from autouue.cfg, BoxCount from the active file, lines that merely carry
// the word "filebox" counted as the reader counts them.
TEST(ScanPlanTest, TheHeadIsReadFromTheActiveKeywordFile) {
  const struct {
    const char* name;
    bool autouue;
    std::string autouue_cfg;
    std::string out_dir;
    int box_count;
    bool scans_out_dir;
  } cases[] = {
      {"autouue.cfg with areas", true, "OutDir   d:\\uue\r\nfilebox A d:\\a\r\n", "D:\\UUE\\", 1,
       true},
      {"autouue.cfg without areas", true, "OutDir d:\\uue\r\n", "D:\\UUE\\", 0, false},
      {"no OutDir: AUUEPath", true, "filebox A d:\\a\r\n", "/cfg/uue/", 1, true},
      {"the word in a path counts", true, "OutDir d:\\filebox\r\nfilebox A d:\\a\r\n",
       "D:\\FILEBOX\\", 2, true},
      {"kalvrex.cfg's areas", false, "", "", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::FakeHost host;
    fakes::FakeRun run;
    host.files.AddFile("/cfg/kalvrex.cfg", "filebox A d:\\a\r\nfilebox B d:\\b\r\n");
    host.files.AddFile("/cfg/uue/autouue.cfg", c.autouue_cfg);
    HomeDir = "/cfg/";
    Settings.UseAUUEcfg = c.autouue ? "YES" : "NO";
    Settings.AUUEPath = "/cfg/uue/";
    host.files.ChangeDir(c.autouue ? "/cfg/uue" : "/");
    std::vector<std::string> entered;
    ReadPlanHead([&](std::string_view dir) {
      entered.emplace_back(dir);
      host.files.ChangeDir(std::string(dir));
    });
    EXPECT_EQ(OutDir.str(), c.out_dir);
    EXPECT_EQ(BoxCount, c.box_count);
    EXPECT_EQ(PlanScansOutDir(), c.scans_out_dir);
    // Only kalvrex.cfg needs its directory entered: AUUEPath is current.
    EXPECT_EQ(entered, c.autouue ? std::vector<std::string>{} : std::vector<std::string>{"/cfg/"});
  }
}

}  // namespace
}  // namespace kalvrex
