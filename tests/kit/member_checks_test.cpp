// What every extraction checks before a member gets its name, whatever the
// format: its size and CRC against the archive's own record (a back end may
// report success after a failed write), a size of at most 1 MiB, and that it
// and the archive are plain files.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit_test_support.h"

namespace kalvrex::kit::testing {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// One member of a ZIP archive written byte by byte, so that its record can
// say what the test wants (a type, a size that is not the data's).
struct ZipMember {
  std::string name;
  std::string packed;  // the bytes as stored
  unsigned method = 0;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  std::uint32_t unix_mode = 0100644;
};

ZipMember StoredMember(std::string name, std::string data, std::uint32_t unix_mode = 0100644) {
  ZipMember member{.name = std::move(name),
                   .packed = {},
                   .method = 0,
                   .crc = 0,
                   .size = 0,
                   .unix_mode = unix_mode};
  member.crc = Crc32(0, data);
  member.size = static_cast<std::uint32_t>(data.size());
  member.packed = std::move(data);
  return member;
}

std::string ZipArchive(const std::vector<ZipMember>& members) {
  std::string local;
  std::string central;
  for (const ZipMember& m : members) {
    const auto offset = static_cast<std::uint32_t>(local.size());
    const auto packed = static_cast<std::uint32_t>(m.packed.size());
    const auto name = static_cast<unsigned>(m.name.size());
    PutLe32(local, 0x04034b50);
    for (unsigned v : {20u, 0u, m.method, 0u, 0x21u}) PutLe16(local, v);
    for (std::uint32_t v : {m.crc, packed, m.size}) PutLe32(local, v);
    PutLe16(local, name);
    PutLe16(local, 0);
    local += m.name + m.packed;
    PutLe32(central, 0x02014b50);
    for (unsigned v : {0x0314u, 20u, 0u, m.method, 0u, 0x21u}) PutLe16(central, v);
    for (std::uint32_t v : {m.crc, packed, m.size}) PutLe32(central, v);
    for (unsigned v : {name, 0u, 0u, 0u, 0u}) PutLe16(central, v);
    PutLe32(central, m.unix_mode << 16);
    PutLe32(central, offset);
    central += m.name;
  }
  std::string end;
  PutLe32(end, 0x06054b50);
  for (unsigned v : {0u, 0u}) PutLe16(end, v);
  for (std::size_t v : {members.size(), members.size()}) PutLe16(end, static_cast<unsigned>(v));
  PutLe32(end, static_cast<std::uint32_t>(central.size()));
  PutLe32(end, static_cast<std::uint32_t>(local.size()));
  PutLe16(end, 0);
  return local + central + end;
}

// A raw deflate stream of `mebibytes` MiB of zeros, about 1 KiB per MiB:
// one flushed MiB, repeated, then an empty final block.
std::string DeflatedZeros(std::size_t mebibytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string zeros(kMiB, '\0');
  std::string chunk(64 * 1024, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
  stream.avail_in = static_cast<uInt>(zeros.size());
  stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
  stream.avail_out = static_cast<uInt>(chunk.size());
  EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
  EXPECT_EQ(stream.avail_in, 0u);
  chunk.resize(chunk.size() - stream.avail_out);
  deflateEnd(&stream);
  std::string out;
  out.reserve(chunk.size() * mebibytes + 2);
  for (std::size_t i = 0; i < mebibytes; ++i) out += chunk;
  return out + std::string("\x03\x00", 2);
}

// An LZH archive of one level-0 member with the Unix extension, whose mode
// gives the member's type.
std::string LzhArchiveWithMode(const std::string& name, const std::string& data,
                               std::uint16_t mode) {
  std::string h;
  h += "-lh0-";
  PutLe32(h, static_cast<std::uint32_t>(data.size()));
  PutLe32(h, static_cast<std::uint32_t>(data.size()));
  PutLe32(h, 0);
  PutByte(h, 0x20);
  PutByte(h, 0);  // level 0
  PutByte(h, static_cast<unsigned>(name.size()));
  h += name;
  PutLe16(h, Crc16(0, data));
  h += 'U';
  PutByte(h, 0);
  PutLe32(h, 0);  // time
  PutLe16(h, mode);
  PutLe16(h, 0);  // uid
  PutLe16(h, 0);  // gid
  unsigned sum = 0;
  for (char c : h) sum += static_cast<unsigned char>(c);
  std::string archive;
  PutByte(archive, static_cast<unsigned>(h.size()));
  PutByte(archive, sum & 0xFF);
  return archive + h + data + std::string(1, '\0');
}

class MemberChecksTest : public KitTest {
 protected:
  // An archive of the kind holding file_id.diz with these bytes; the file
  // itself is gone afterwards.
  void MakeArchive(const Kind& kind, const std::string& bytes) {
    Write("file_id.diz", bytes);
    RunResult run = Kit(kind.add_program, With(kind.add, {"file_id.diz"}));
    ASSERT_EQ(run.exit_code, 0) << kind.name << ": " << run.err;
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
  }

  RunResult Extract(const Kind& kind, const RunOptions& options = {}) {
    return Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}), options);
  }
};

TEST_F(MemberChecksTest, NoMemberOverOneMebibyteIsWritten) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    MakeArchive(kind, std::string(kMiB, 'x'));
    ASSERT_EQ(Extract(kind).exit_code, 0);
    EXPECT_EQ(Read("file_id.diz").size(), kMiB);
    ASSERT_EQ(::unlink(At("file_id.diz").c_str()), 0);
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);

    MakeArchive(kind, std::string(kMiB + 1, 'x'));
    RunResult run = Extract(kind);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr("1 MiB"));
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{kind.archive});
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

// A file size limit stands in for a full disk: every write past it fails,
// in the kit and in the back ends it starts (Info-ZIP's unzip then still
// exits 0).
TEST_F(MemberChecksTest, AWriteThatFailsLeavesNoMember) {
  const RunOptions full_disk{.file_size_limit = 64 * 1024, .path = {}};
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    MakeArchive(kind, Incompressible(200000));
    RunResult run = Extract(kind, full_disk);
    EXPECT_NE(run.exit_code, 0) << run.out;
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("OK")));
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{kind.archive});
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
  }
}

// A small tmpfs, nearly full: the disk itself runs out (root only).
TEST_F(MemberChecksTest, AFullFileSystemLeavesNoMember) {
  const std::string small = At("small");
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); needs root";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    MakeArchive(kind, Incompressible(300000));
    const std::string archive = small + "/" + kind.archive;
    WriteBytes(archive, Read(kind.archive));
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
    WriteBytes(small + "/FILLER", std::string(1024 * 1024 - 300000 - 200000, 'f'));
    RunResult run = testing::Kit(kind.extract_program, With(kind.extract, {"file_id.diz"}), small);
    EXPECT_NE(run.exit_code, 0) << run.out;
    EXPECT_EQ(DirNames(small), (std::vector<std::string>{"FILLER", kind.archive}));
    ASSERT_EQ(::unlink((small + "/FILLER").c_str()), 0);
    ASSERT_EQ(::unlink(archive.c_str()), 0);
  }
}

TEST_F(MemberChecksTest, ArchivesThatAreLinksAreRefused) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    MakeArchive(kind, "description\r\n");
    ASSERT_EQ(::rename(At(kind.archive).c_str(), At("real").c_str()), 0);
    ASSERT_EQ(::symlink("real", At(kind.archive).c_str()), 0);
    RunResult run = Extract(kind);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr("link"));
    EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{kind.archive, "real"}));
    ASSERT_EQ(::unlink(At(kind.archive).c_str()), 0);
    ASSERT_EQ(::unlink(At("real").c_str()), 0);
  }
}

TEST_F(MemberChecksTest, MembersThatAreNotPlainFilesAreRefused) {
  const struct {
    const char* what;
    const char* archive;
    const char* program;
    std::vector<std::string> args;
    std::string bytes;
  } cases[] = {
      {"ZIP FIFO",
       "F.ZIP",
       "pkunzip",
       {"-e", "-o", "F.ZIP"},
       ZipArchive({StoredMember("FILE_ID.DIZ", "", 010644)})},
      {"ZIP device",
       "F.ZIP",
       "pkunzip",
       {"-e", "-o", "F.ZIP"},
       ZipArchive({StoredMember("FILE_ID.DIZ", "", 020644)})},
      {"ZIP link",
       "F.ZIP",
       "pkunzip",
       {"-e", "-o", "F.ZIP"},
       ZipArchive({StoredMember("FILE_ID.DIZ", "/etc/passwd", 0120777)})},
      {"ZIP directory",
       "F.ZIP",
       "pkunzip",
       {"-e", "-o", "F.ZIP"},
       ZipArchive({StoredMember("FILE_ID.DIZ", "", 040755)})},
      {"LZH FIFO",
       "F.LZH",
       "lha",
       {"e", "/m", "F.LZH"},
       LzhArchiveWithMode("FILE_ID.DIZ", "", 010644)},
      {"LZH device",
       "F.LZH",
       "lha",
       {"e", "/m", "F.LZH"},
       LzhArchiveWithMode("FILE_ID.DIZ", "", 060644)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.archive, c.bytes);
    RunResult run = Kit(c.program, With(c.args, {"file_id.diz"}));
    EXPECT_NE(run.exit_code, 0);
    EXPECT_THAT(run.err, HasSubstr("not a file"));
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{c.archive});
    ASSERT_EQ(::unlink(At(c.archive).c_str()), 0);
  }
  // The same archives with plain files are taken out: the fixtures are sound.
  Write("F.ZIP", ZipArchive({StoredMember("FILE_ID.DIZ", "zip\r\n")}));
  ASSERT_EQ(Kit("pkunzip", {"-e", "-o", "F.ZIP", "file_id.diz"}).exit_code, 0);
  EXPECT_EQ(Read("file_id.diz"), "zip\r\n");
  Write("F.LZH", LzhArchiveWithMode("FILE_ID.DIZ", "lzh\r\n", 0100644));
  RunResult lzh = Kit("lha", {"e", "/m", "F.LZH", "file_id.diz"});
  ASSERT_EQ(lzh.exit_code, 0) << lzh.err;
  EXPECT_EQ(Read("file_id.diz"), "lzh\r\n");
}

// unzip reads the local header; the kit holds what it wrote against the
// central directory as well.
TEST_F(MemberChecksTest, AZipMemberUnlikeItsRecordIsRefused) {
  ZipMember longer = StoredMember("FILE_ID.DIZ", "description\r\n");
  longer.size += 1;
  ZipMember other_crc = StoredMember("FILE_ID.DIZ", "description\r\n");
  other_crc.crc ^= 1;
  for (const ZipMember& member : {longer, other_crc}) {
    Write("T.ZIP", ZipArchive({member}));
    RunResult run = Kit("pkunzip", {"-e", "-o", "T.ZIP", "file_id.diz"});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_EQ(DirNames(dir()), std::vector<std::string>{"T.ZIP"});
  }
}

// 2 GiB of zeros in a 2 MB archive: refused by its record before anything is
// started (no unzip on PATH), and when its record lies, stopped at the limit.
TEST_F(MemberChecksTest, AZipBombIsRefusedWithoutFillingTheDisk) {
  ZipMember bomb{.name = "FILE_ID.DIZ",
                 .packed = DeflatedZeros(2048),
                 .method = 8,
                 .crc = 0,
                 .size = 0x80000000u,
                 .unix_mode = 0100644};
  Write("BOMB.ZIP", ZipArchive({bomb}));
  ASSERT_LT(Read("BOMB.ZIP").size(), 3 * kMiB);
  ASSERT_EQ(::mkdir(At("empty").c_str(), 0755), 0);
  RunResult honest = Kit("pkunzip", {"-e", "-o", "BOMB.ZIP", "file_id.diz"},
                         {.file_size_limit = 0, .path = At("empty")});
  EXPECT_NE(honest.exit_code, 0);
  EXPECT_THAT(honest.err, HasSubstr("1 MiB"));

  bomb.size = 17;
  Write("LIAR.ZIP", ZipArchive({bomb}));
  RunResult liar = Kit("pkunzip", {"-e", "-o", "LIAR.ZIP", "file_id.diz"});
  EXPECT_NE(liar.exit_code, 0);
  EXPECT_THAT(liar.err, HasSubstr("1 MiB"));
  EXPECT_EQ(DirNames(dir()), (std::vector<std::string>{"BOMB.ZIP", "LIAR.ZIP", "empty"}));
}

}  // namespace
}  // namespace kalvrex::kit::testing
