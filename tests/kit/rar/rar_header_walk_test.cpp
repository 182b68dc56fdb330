// Walking the headers of hostile RAR archives: sizes chosen so that the
// next header's offset wraps round must end the walk, not turn it in place.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "kit/base/byte_order.h"
#include "kit/base/checksum.h"
#include "kit/base/kit_failure.h"
#include "kit/rar/rar5_headers.h"
#include "kit/rar/rar_blocks.h"
#include "kit/rar/rar_format.h"
#include "kit/rar/rar_writer.h"

namespace kalvrex::kit {
namespace {

FileHandle InMemory(std::string_view bytes) {
  const int fd = memfd_create("archive", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return FileHandle(fd, "archive");
}

// A stored RAR 4 file header with a 64-bit packed size (LARGE).
std::string Rar4FileHeader(std::uint64_t packed) {
  const std::string name = "A.TXT";
  std::string header(2, '\0');  // the CRC, sealed below
  PutByte(header, rar::kFileHead);
  PutLe16(header, rar::kLongBlock | rar::kLarge);
  PutLe16(header, static_cast<unsigned>(rar::kFileFixed + 8 + name.size()));
  PutLe32(header, static_cast<std::uint32_t>(packed));
  PutLe32(header, 5);  // unpacked size
  PutByte(header, rar::kHostMsDos);
  PutLe32(header, 0);  // CRC-32 of the data
  PutLe32(header, 0);  // DOS time
  PutByte(header, rar::kVersionStored);
  PutByte(header, rar::kMethodStored);
  PutLe16(header, static_cast<unsigned>(name.size()));
  PutLe32(header, 0x20);
  PutLe32(header, static_cast<std::uint32_t>(packed >> 32));
  PutLe32(header, 0);
  header += name;
  SealRarHeader(header);
  return header;
}

TEST(RarHeaderWalk, Rar4PackedSizeThatWrapsIsDamage) {
  const std::size_t header_size = rar::kFileFixed + 8 + 5;
  const std::string archive =
      RarArchiveStart() + Rar4FileHeader(0 - static_cast<std::uint64_t>(header_size));
  const FileHandle file = InMemory(archive);
  EXPECT_THROW(ReadRarBlocks(file), KitFailure);
  EXPECT_TRUE(ReadRarBlocks(file, true).blocks.empty());
}

std::string Vint(std::uint64_t value) {
  std::string out;
  for (; value >= 0x80; value >>= 7) PutByte(out, static_cast<unsigned>(value & 0x7F) | 0x80);
  PutByte(out, static_cast<unsigned>(value));
  return out;
}

// A RAR 5 header: CRC-32, size, type, flags, the data size, then fields.
std::string Rar5Header(unsigned type, std::uint64_t data_size, const std::string& fields) {
  const std::string body = Vint(type) + Vint(0x0002) + Vint(data_size) + fields;
  const std::string sized = Vint(body.size()) + body;
  std::string header;
  PutLe32(header, Crc32(0, sized));
  return header + sized;
}

TEST(RarHeaderWalk, Rar5DataSizeThatWrapsEndsTheList) {
  const std::string main = Rar5Header(1, 0, Vint(0));
  const std::string name = "a.txt";
  // flags, size, attributes, compression, host, name
  const std::string fields =
      Vint(0) + Vint(5) + Vint(0x20) + Vint(0) + Vint(0) + Vint(name.size()) + name;
  const std::size_t file_at = rar::kMarker5.size() + main.size();
  const std::size_t file_header_size = Rar5Header(2, std::uint64_t{1} << 63, fields).size();
  // The data size that brings the next header back to the main header.
  const std::uint64_t wraps =
      0 - static_cast<std::uint64_t>(file_at + file_header_size) + rar::kMarker5.size();
  const std::string archive = std::string(rar::kMarker5) + main + Rar5Header(2, wraps, fields);
  const FileHandle file = InMemory(archive);
  const std::vector<Rar5File> files = ReadRar5Files(file);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, name);
}

// A name size that wraps the end of the name round is a damaged header,
// not a name made of the rest of the header.
TEST(RarHeaderWalk, Rar5NameSizeThatWrapsIsDamage) {
  const std::string main = Rar5Header(1, 0, Vint(0));
  const std::string good =
      Rar5Header(2, 0, Vint(0) + Vint(1) + Vint(0x20) + Vint(0) + Vint(0) + Vint(5) + "a.txt");
  const std::string bad = Rar5Header(
      2, 0, Vint(0) + Vint(1) + Vint(0x20) + Vint(0) + Vint(0) + Vint(~std::uint64_t{0}) + "b.txt");
  const FileHandle file = InMemory(std::string(rar::kMarker5) + main + good + bad);
  const std::vector<Rar5File> files = ReadRar5Files(file);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "a.txt");
}

}  // namespace
}  // namespace kalvrex::kit
