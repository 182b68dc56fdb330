/*
 * Checks that ArchiveHoldsFile says yes when an archive has a member with the name and bytes of a
 * file in the current directory, and that SumOfFile gives one size and checksum by name and by
 * handle. Archives come from fixtures or MakeArchive, are placed in the fake host beside the file,
 * and are asked for by bare name. The last test works over the real disk and puts the fake host
 * back before it looks at the answers.
 */
#include "archive/archive_check.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "archive_test_env.h"
#include "platform/host.h"
#include "platform/posix_file_system.h"

namespace kalvrex {
namespace {

using testing_archive::ArchiveTest;
using testing_archive::MakeArchive;
using testing_archive::MemberBytes;
using testing_archive::ReadFixture;

class ArchiveHoldsFileTest : public ArchiveTest {};

TEST_F(ArchiveHoldsFileTest, RealRarArchivesHoldTheirMembers) {
  for (const auto& [fixture, member] :
       {std::pair{"rar5_stored.rar", "helloworld.txt"},
        std::pair{"rar5_compressed.rar", "test.bin"}, std::pair{"rar.rar", "test.txt"}}) {
    const std::string rar = ReadFixture(fixture);
    ASSERT_FALSE(rar.empty()) << fixture;
    const std::string bytes = MemberBytes(rar, member);
    ASSERT_FALSE(bytes.empty()) << fixture;
    host.files.AddFile(In("BASE.rar"), rar);
    host.files.AddFile(In(member), bytes);
    EXPECT_TRUE(ArchiveHoldsFile("BASE.rar", member)) << fixture;
    // BASE.rar is added again under the same name in the next round, but the members' names differ
    // and would pile up in the shared directory.
    host.files.Remove(In(member));
  }
}

TEST_F(ArchiveHoldsFileTest, OutcomesForFileAndArchive) {
  const std::string rar = ReadFixture("rar5_stored.rar");
  const std::string hello = MemberBytes(rar, "helloworld.txt");
  ASSERT_FALSE(hello.empty());
  std::string other = hello;
  // Flipping one bit keeps the size, so only a comparison of the contents can tell this file from
  // the member.
  other[0] ^= 1;

  struct Case {
    const char* what;
    // With nullopt the file is not created at all, while "" creates one of no bytes; the rows need
    // both.
    std::optional<std::string> archive;
    const char* file_name;
    std::optional<std::string> file;
    bool holds;
  };
  // Several rows rule out a shortcut. The text that is not an archive begins with the member's
  // name, so finding the name in the bytes is not enough. "olds" and "news" both have four bytes,
  // so in the first-match row the sizes agree and the contents must decide.
  const Case cases[] = {
      {"names differ only in case", rar, "HELLOWORLD.TXT", hello, true},
      {"same size, other bytes", rar, "helloworld.txt", other, false},
      {"one byte more", rar, "helloworld.txt", hello + "x", false},
      {"one byte less", rar, "helloworld.txt", hello.substr(1), false},
      {"no such member", rar, "hello.txt", hello, false},
      {"no archive", std::nullopt, "helloworld.txt", hello, false},
      {"no file", rar, "helloworld.txt", std::nullopt, false},
      {"truncated archive", rar.substr(0, 60), "helloworld.txt", hello, false},
      {"empty archive file", "", "helloworld.txt", hello, false},
      {"not an archive", "helloworld.txt is here\r\n", "helloworld.txt", hello, false},
      {"member under a path", MakeArchive({{"sub/NEWS.TXT", "news"}}), "NEWS.TXT", "news", false},
      {"only other members", MakeArchive({{"other", "news"}}), "NEWS.TXT", "news", false},
      // The first case-blind match is the member that counts, as the kit
      // takes it when it extracts.
      {"first match decides", MakeArchive({{"NEWS.TXT", "olds"}, {"news.txt", "news"}}), "NEWS.TXT",
       "news", false},
      {"any format libarchive reads", MakeArchive({{"news.txt", "news"}}, "7zip"), "NEWS.TXT",
       "news", true},
  };
  for (const Case& c : cases) {
    const std::string dir = EnterFreshDir();
    if (c.archive) host.files.AddFile(dir + "/BASE.rar", *c.archive);
    if (c.file) host.files.AddFile(dir + "/" + c.file_name, *c.file);
    EXPECT_EQ(ArchiveHoldsFile("BASE.rar", c.file_name), c.holds) << c.what;
    EXPECT_EQ(host.files.open_files(), 0u) << c.what;
  }
}

TEST_F(ArchiveHoldsFileTest, AFileAlreadyOpenIsSummedFromItsStart) {
  // The size is 204817, an odd number, so no even block size divides it and the last block read is
  // a partial one.
  const std::string bytes(200 * 1024 + 17, 'n');  // more than one block
  host.files.AddFile(In("NEWS.TXT"), bytes);
  const auto by_name = SumOfFile("NEWS.TXT");
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->size, bytes.size());
  platform::FileHandle open = platform::kNoFile;
  ASSERT_EQ(host.files.Open(In("NEWS.TXT"), platform::OpenMode::kRead, &open), 0);
  // Reading 100 bytes moves the handle forward; a sum that began there would cover 204717 bytes
  // and differ from the sum by name.
  std::array<char, 100> skipped;
  std::size_t got = 0;
  ASSERT_EQ(host.files.Read(open, skipped.data(), skipped.size(), &got), 0);
  const auto by_handle = SumOfFile("NEWS.TXT", open);
  ASSERT_TRUE(by_handle);
  EXPECT_EQ(by_handle->size, by_name->size);
  EXPECT_EQ(by_handle->crc, by_name->crc);
  EXPECT_EQ(host.files.Close(open), 0) << "the caller's handle stays open";
}

TEST_F(ArchiveHoldsFileTest, DirectoryMemberOfTheNameDoesNotCount) {
  host.files.AddFile(In("BASE.rar"),
                     ReadFixture("rar.rar"));  // holds testdir/ and testdir/test.txt
  // A file of the directory's name exists, so the refusal cannot come from a missing file.
  host.files.AddFile(In("testdir"), "x");
  EXPECT_FALSE(ArchiveHoldsFile("BASE.rar", "testdir"));
}

// The same check over the host's own files, with its real descriptors.
TEST_F(ArchiveHoldsFileTest, ReadsArchivesOnTheRealDisk) {
  const std::string rar = ReadFixture("rar5_multiple_files.rar");
  const std::string member = MemberBytes(rar, "test3.bin");
  ASSERT_FALSE(member.empty());
  // mkdtemp writes the chosen name over the X's in place, so this must be a writable array.
  char dir_template[] = "/tmp/kalvrex-archive-check-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  // The names on disk are in capitals and the check asks in small letters, so the lookup must
  // ignore case. Each stream is a temporary, closed and flushed at the end of its own statement.
  std::ofstream(dir + "/BASE.RAR", std::ios::binary) << rar;
  std::ofstream(dir + "/TEST3.BIN", std::ios::binary) << member;
  // test2.bin has test3.bin's size in the archive, not its bytes.
  std::ofstream(dir + "/test2.bin", std::ios::binary) << member;

  const auto posix = platform::MakePosixFileSystem();
  platform::Host real = platform::CurrentHost();
  real.files = posix.get();
  platform::InstallHost(real);
  const std::string before = posix->CurrentDir();
  posix->ChangeDir(dir);
  const bool holds = ArchiveHoldsFile("base.rar", "test3.bin");
  const bool holds_other = ArchiveHoldsFile("base.rar", "test2.bin");
  posix->ChangeDir(before);
  // The installed host holds a bare pointer to the file system that posix owns, so the fake host
  // must be back before this test returns.
  platform::InstallHost(
      platform::Host{&host.files, &host.commands, &host.console, &host.clock, &host.env});
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(holds);
  EXPECT_FALSE(holds_other);
}

}  // namespace
}  // namespace kalvrex
