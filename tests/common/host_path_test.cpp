/*
 * Runs IsPlainAbsolute over a table of paths that differ in their leading, doubled and trailing
 * slashes and in their dot components.
 */
#include "common/host_path.h"

#include <gtest/gtest.h>

namespace kalvrex::common {
namespace {

TEST(HostPathTest, TellsAPlainAbsolutePath) {
  struct Case {
    const char* path;
    bool plain;
  };
  // Only a whole component of "." or ".." spoils a path, so "..x" and ".hidden" pass. The root
  // alone may end in a slash.
  const Case cases[] = {
      {"/", true},
      {"/srv", true},
      {"/srv/fido/files", true},
      {"", false},
      {"srv/fido", false},
      {"/srv/", false},
      {"//srv", false},
      {"/srv//fido", false},
      {"/srv/./fido", false},
      {"/srv/../fido", false},
      {"/srv/..", false},
      {"/srv/.", false},
      {"/srv/..x", true},
      {"/srv/.hidden", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainAbsolute(c.path), c.plain) << c.path;
}

}  // namespace
}  // namespace kalvrex::common
