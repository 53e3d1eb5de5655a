// The EXIF facts from blocks built here: a resolution unit of any stored
// value gives a unit the resolution can be read in, or none.
#include "io/exif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ie {
namespace {

// A little-endian TIFF structure with one entry: `tag` of `type` (3 SHORT,
// 4 LONG) holding `value`, after the "Exif\0\0" of a JPEG segment.
std::vector<std::uint8_t> OneEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
  std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  const auto u16 = [&](std::uint32_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  u16(tag);
  u16(type);
  u16(1), u16(0);  // count 1
  u16(value), u16(value >> 16);
  u16(0), u16(0);  // no next directory
  return b;
}

TEST(ExifFacts, AResolutionUnitOutsideTheKnownOnesIsNoUnit) {
  const struct {
    std::uint16_t type;
    std::uint32_t stored;
    std::int32_t unit;
  } cases[] = {
      {3, 2, 2},          {3, 3, 3},          {3, 1, 1},          {4, 3, 3},
      {3, 0, 1},          {3, 4, 1},          {3, 0xFFFF, 1},     {4, 0xFFFFFFFF, 1},
      {4, 0x80000000, 1}, {4, 0x7FFFFFFF, 1},
  };
  for (const auto& c : cases) {
    const TExifFacts facts = ReadExifFacts(OneEntry(0x0128, c.type, c.stored));
    ASSERT_TRUE(facts.Found);
    EXPECT_EQ(facts.ResolutionUnit, c.unit) << "type " << c.type << ", stored " << c.stored;
    // No unit: the resolution says nothing about the print's size.
    if (c.unit == 1) {
      EXPECT_EQ(DpiFromResolution(300, facts.ResolutionUnit), 0) << c.stored;
    }
  }
}

}  // namespace
}  // namespace ie
