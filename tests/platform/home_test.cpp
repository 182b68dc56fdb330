/*
 * Checks where the program finds its home and its kit, and when it counts as installed without a
 * home, from the executable's path, KALVREX_HOME and the directories present. Each case sets these
 * on a FakeHost and then calls a platform function that takes no arguments, so the host has to be
 * alive and set up before the call. A new one for each case keeps settings from carrying over.
 */
#include "platform/home.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace kalvrex::fakes {
namespace {

TEST(HomeDirectoryTest, ExecutableDirectoryUnlessKalvrexHomeNamesOne) {
  // An empty variable counts as unset. A relative one is joined to the current directory and its
  // dots are resolved, so "./a/../bbs" in /work gives "/work/bbs/". The answer ends in one slash
  // whether or not the variable did.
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
  // The root's own slash is already the closing one: the answer must not become "//".
  host.env.executable_path = "/kalvrex";
  EXPECT_EQ(platform::HomeDirectory(), "/");
}

TEST(KitDirectoryTest, BuildTreeKitFirstThenTheInstalledOne) {
  // The kit beside the executable wins over the one in ../lib/kalvrex. With neither there, the
  // answer is an empty string, not an error.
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
  // Each place where the other tests find a kit holds a plain file here, so a check for mere
  // existence would be fooled.
  host.files.AddFile("/usr/local/bin/kit", "");
  host.files.AddFile("/usr/local/lib/kalvrex", "");
  host.files.AddFile("/usr/local/libexec/kalvrex", "");
  EXPECT_EQ(platform::KitDirectory(), "");
}

TEST(InstalledWithoutHomeTest, OnlyAnInstalledLayoutWithoutKalvrexHome) {
  // Refused needs both an installed kit, under lib or libexec, and no home named. A kit beside the
  // executable marks a build tree even with an install present.
  struct Case {
    const char* name;
    std::vector<std::string> dirs;
    std::optional<std::string> kalvrex_home;
    bool refused;
  } cases[] = {
      {"installed", {"/usr/lib/kalvrex"}, std::nullopt, true},
      {"installed, empty KALVREX_HOME", {"/usr/lib/kalvrex"}, "", true},
      {"libexec", {"/usr/libexec/kalvrex"}, std::nullopt, true},
      {"installed, KALVREX_HOME", {"/usr/lib/kalvrex"}, "/srv/ftn", false},
      {"build tree", {"/usr/bin/kit"}, std::nullopt, false},
      {"build tree beside an install", {"/usr/bin/kit", "/usr/lib/kalvrex"}, std::nullopt, false},
      {"a copy with no kit", {}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.env.executable_path = "/usr/bin/kalvrex";
    host.files.AddDir("/usr/bin");
    for (const std::string& dir : c.dirs) host.files.AddDir(dir);
    if (c.kalvrex_home) host.env.Set("KALVREX_HOME", *c.kalvrex_home);
    EXPECT_EQ(platform::InstalledWithoutHome(), c.refused) << c.name;
  }
}

}  // namespace
}  // namespace kalvrex::fakes
