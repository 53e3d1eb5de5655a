// The EXIF facts from blocks built here: a resolution unit of any stored
// value gives a unit the resolution can be read in, or none.
#include "io/exif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// A little-endian EXIF block whose first directory points to an EXIF
// directory holding DateTimeOriginal: `count` bytes of `text` at `at` (0:
// right after the directory).
std::vector<std::uint8_t> WithDateTaken(const std::string& text, std::uint32_t count, std::uint32_t at = 0,
                                        std::uint32_t exifIfd = 26) {
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Byte by byte: g++ 12 at -O3 misreads an insert of a list here.
  const auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) { u16(v), u16(v >> 16); };
  u16(1), u16(0x8769), u16(4), u32(1), u32(exifIfd), u32(0);  // 8: the first directory
  u16(1), u16(0x9003), u16(2), u32(count), u32(at != 0 ? at : 44), u32(0);  // 26: the EXIF one
  b.insert(b.end(), text.begin(), text.end());  // 44
  b.push_back(0);
  return b;
}

TEST(ExifFacts, TheDateTakenIsReadWhereItIsWhole) {
  const struct {
    std::vector<std::uint8_t> block;
    std::string taken;
  } cases[] = {
      {WithDateTaken("2024:07:14 09:30:05", 20), "2024:07:14 09:30:05"},
      {WithDateTaken("2024:07:14   :  :  ", 20), "2024:07:14   :  :  "},  // the time unknown
      {WithDateTaken("2024-07-14 09:30:05", 20), ""},
      {WithDateTaken("2024:07:14 09:30", 17), ""},
      {WithDateTaken("2024:07:14 09:30:05", 20, 40), ""},    // its offset off the text
      {WithDateTaken("2024:07:14 09:30:05", 20, 60), ""},    // past the block's end
      {WithDateTaken("2024:07:14 09:30:05", 20, 0, 500), ""},  // no such directory
  };
  for (const auto& c : cases) {
    const TExifFacts facts = ReadExifFacts(c.block);
    EXPECT_TRUE(facts.Found);
    EXPECT_EQ(facts.DateTaken, c.taken);
  }
  // Cut anywhere, the block reads without a date, or with the whole one.
  const std::vector<std::uint8_t> whole = WithDateTaken("2024:07:14 09:30:05", 20);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const TExifFacts facts = ReadExifFacts({whole.data(), n});
    EXPECT_TRUE(facts.DateTaken.empty() || facts.DateTaken == "2024:07:14 09:30:05") << n;
  }
}

}  // namespace
}  // namespace ie
