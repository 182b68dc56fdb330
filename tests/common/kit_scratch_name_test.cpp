#include "common/kit_scratch_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kalvrex::common {
namespace {

// What a run removes must be exactly what the kit makes: anything a sender
// may name alike stays.
TEST(KitScratchNameTest, OnlyTheTemplatesNamesAreScratch) {
  struct Case {
    const char* name;
    bool scratch;
  };
  const Case cases[] = {
      {".NEWS.RAR.kit-Ab12Cd", true},
      {".x.kit-000000", true},
      {".a.b.kit-zzzzzz.kit-ABCDEF", true},  // a stem may hold ".kit-" itself
      {".kit-ABCDEF", false},                // no stem
      {"..kit-ABCDEF", false},
      {".kit-foo", false},
      {"x.kit-ABCDEF", false},  // no leading dot
      {".x.kit-ABCDE", false},  // five filled in
      {".x.kit-ABCDEFG", false},
      {".x.kit-AB_DEF", false},
      {".x.kit-AB.DEF", false},
      {".x.KIT-ABCDEF", false},
      {".x.kit_ABCDEF", false},
      {".x.kit-XXXXX\xC3\xA9", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsKitScratchName(c.name), c.scratch) << c.name;
}

TEST(KitScratchNameTest, WhatMkstempAndMkdtempMakeOfTheTemplateIsScratch) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  for (int i = 0; i < 50; ++i) {
    std::string file = dir + "/" + KitScratchTemplate("NEWS.RAR");
    const int fd = ::mkstemp(file.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::unlink(file.c_str());
    EXPECT_TRUE(IsKitScratchName(std::filesystem::path(file).filename().string())) << file;
    std::string made = dir + "/" + KitScratchTemplate("arj");
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    ::rmdir(made.c_str());
    EXPECT_TRUE(IsKitScratchName(std::filesystem::path(made).filename().string())) << made;
  }
}

}  // namespace
}  // namespace kalvrex::common
