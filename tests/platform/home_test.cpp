#include "platform/home.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace kalvrex::fakes {
namespace {

TEST(HomeDirectoryTest, ExecutableDirectoryUnlessKalvrexHomeNamesOne) {
  struct Case {
    const char* name;
    std::optional<std::string> kalvrex_home;
    std::string home;
  } cases[] = {
      {"unset", std::nullopt, "/opt/kalvrex/"}, {"empty", "", "/opt/kalvrex/"},
      {"absolute", "/srv/bbs", "/srv/bbs/"},    {"absolute with slash", "/srv/bbs/", "/srv/bbs/"},
      {"relative", "bbs", "/work/bbs/"},        {"relative with dots", "./a/../bbs", "/work/bbs/"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.files.AddDir("/work");
    host.files.ChangeDir("/work");
    if (c.kalvrex_home) host.env.Set("KALVREX_HOME", *c.kalvrex_home);
    EXPECT_EQ(platform::HomeDirectory(), c.home) << c.name;
  }
}

TEST(HomeDirectoryTest, ProgramInTheRootHasTheRootAsHome) {
  FakeHost host;
  host.env.executable_path = "/kalvrex";
  EXPECT_EQ(platform::HomeDirectory(), "/");
}

TEST(KitDirectoryTest, BuildTreeKitFirstThenTheInstalledOne) {
  struct Case {
    const char* name;
    bool build_kit;
    bool installed_kit;
    std::string kit;
  } cases[] = {
      {"both", true, true, "/usr/local/bin/kit"},
      {"build tree", true, false, "/usr/local/bin/kit"},
      {"installed", false, true, "/usr/local/lib/kalvrex"},
      {"neither", false, false, ""},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.env.executable_path = "/usr/local/bin/kalvrex";
    host.files.AddDir("/usr/local/bin");
    if (c.build_kit) host.files.AddDir("/usr/local/bin/kit");
    if (c.installed_kit) host.files.AddDir("/usr/local/lib/kalvrex");
    EXPECT_EQ(platform::KitDirectory(), c.kit) << c.name;
  }
}

TEST(KitDirectoryTest, AnEarlierLibexecInstallIsStillFound) {
  FakeHost host;
  host.env.executable_path = "/usr/local/bin/kalvrex";
  host.files.AddDir("/usr/local/libexec/kalvrex");
  EXPECT_EQ(platform::KitDirectory(), "/usr/local/libexec/kalvrex");
}

TEST(KitDirectoryTest, AFileNamedKitIsNoKit) {
  FakeHost host;
  host.env.executable_path = "/usr/local/bin/kalvrex";
  host.files.AddFile("/usr/local/bin/kit", "");
  host.files.AddFile("/usr/local/lib/kalvrex", "");
  host.files.AddFile("/usr/local/libexec/kalvrex", "");
  EXPECT_EQ(platform::KitDirectory(), "");
}

}  // namespace
}  // namespace kalvrex::fakes
