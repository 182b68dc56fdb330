#include "kit/base/checksum.h"

#include <gtest/gtest.h>

namespace kalvrex::kit {
namespace {

// The check values of the two CRC catalogue entries the formats use.
TEST(Checksum, Crc32OfTheCheckString) { EXPECT_EQ(Crc32(0, "123456789"), 0xCBF43926u); }

TEST(Checksum, Crc16OfTheCheckStringIsTheArcVariant) { EXPECT_EQ(Crc16(0, "123456789"), 0xBB3D); }

TEST(Checksum, AnEmptyPieceChangesNothing) {
  EXPECT_EQ(Crc32(Crc32(0, "1234"), std::string_view()), Crc32(0, "1234"));
}

TEST(Checksum, ContinuesAcrossPieces) {
  EXPECT_EQ(Crc32(Crc32(0, "1234"), "56789"), Crc32(0, "123456789"));
  EXPECT_EQ(Crc16(Crc16(0, "1234"), "56789"), Crc16(0, "123456789"));
}

}  // namespace
}  // namespace kalvrex::kit
