/*
 * Checks that the preview's bitmap check accepts and rejects files exactly as the bitmap reader
 * does, and how picture kinds follow from file names. A well-formed 8-bit BMP is built once, and
 * each case damages a copy of it. Outcome turns either a layout or the thrown message into one
 * string, so every case is a single string comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/preview_bitmap.h"
#include "common/bmp_writer.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

// Gives "empty" for an empty layout, "ok WxH" for a usable one, or the exception's own message.
std::string Outcome(const std::vector<std::uint8_t>& file) {
  try {
    const TPreviewLayout l = CheckPreviewBitmap(file);
    return l.empty ? "empty" : "ok " + std::to_string(l.width) + "x" + std::to_string(l.height);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// Writes little-endian at a byte offset inside an existing buffer, e.g. 0x0102 at 26 gives
// b[26]=0x02 and b[27]=0x01; `at` plus the width must lie inside `b`.
void Put16(std::vector<std::uint8_t>& b, size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
void Put32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// Each case starts from a sound 8-bit 4 x 3 file (14 + 40 + 1024 + 12 bytes)
// and damages it one way.
TEST(PreviewBitmap, AcceptsAndRejectsAsTheBitmapReaderDoes) {
  test::TBmpDesc d;
  d.width = 4;
  d.height = 3;
  d.bitCount = 8;
  d.palette = test::TestPalette(256);
  d.pixels.assign(12, 1);
  const std::vector<std::uint8_t> good = test::WriteBmp(d);
  // 14-byte file header, 40-byte info header, 256 four-byte palette entries, then 12 pixel bytes;
  // each 4-byte row is already a multiple of 4, so there is no padding.
  ASSERT_EQ(good.size(), 14u + 40 + 1024 + 12);

  const std::string kRead = "Stream read error";
  const std::string kInvalid = "Bitmap image is not valid";
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string outcome;
  } cases[] = {
      {"sound", [](auto&) {}, "ok 4x3"},
      {"empty file", [](auto& b) { b.clear(); }, "empty"},
      {"shorter than the file header", [](auto& b) { b.resize(13); }, kRead},
      {"not BM", [](auto& b) { b[1] = 'A'; }, kInvalid},
      {"header cut short", [](auto& b) { b.resize(30); }, kRead},
      {"planes 2", [](auto& b) { Put16(b, 26, 2); }, kInvalid},
      {"colour table cut short", [](auto& b) { b.resize(14 + 40 + 500); }, kRead},
      {"colour table over 1024 bytes", [](auto& b) { Put32(b, 46, 257); }, kInvalid},
      {"pixel data cut short", [](auto& b) { b.pop_back(); }, kRead},
      {"pixels claimed past the end", [](auto& b) { Put32(b, 10, 0x7FFFFFFF); }, kRead},
      {"header size 20", [](auto& b) { Put32(b, 14, 20); }, kInvalid},
      {"width 0", [](auto& b) { Put32(b, 18, 0); }, kInvalid},
      {"huge dimensions", [](auto& b) {
         // Width at offset 18 and height at 22; pixel data this large overruns the file, so it
         // counts as a read error rather than an invalid header.
         Put32(b, 18, 0x7FFFFFFF);
         Put32(b, 22, 0x7FFFFFFF);
       }, kRead},
      {"top-down", [](auto& b) { Put32(b, 22, static_cast<std::uint32_t>(-3)); }, "ok 4x3"},
  };
  for (const auto& c : cases) {
    // A fresh copy for every case keeps one case's damage out of the next.
    std::vector<std::uint8_t> b = good;
    c.damage(b);
    EXPECT_EQ(Outcome(b), c.outcome) << c.what;
  }
}

TEST(PreviewBitmap, CoreHeadersAndBitFields) {
  test::TBmpDesc core;
  // A 12-byte header is the older core form, whose palette entries are three bytes.
  core.headerSize = 12;
  core.width = 3;
  core.height = 2;
  core.bitCount = 4;
  core.palette = test::TestPalette(16);
  core.pixels.assign(6, 2);
  EXPECT_EQ(Outcome(test::WriteBmp(core)), "ok 3x2");

  test::TBmpDesc bf;
  bf.width = 2;
  bf.height = 2;
  bf.bitCount = 16;
  // Compression 3 means bit fields, so three 4-byte masks follow the 40-byte header; cutting to 14
  // + 40 + 6 keeps only half of them.
  bf.compression = 3;
  bf.masks[0] = 0xF800;
  bf.masks[1] = 0x07E0;
  bf.masks[2] = 0x001F;
  bf.pixels.assign(4, 0xFFFF);
  std::vector<std::uint8_t> b = test::WriteBmp(bf);
  EXPECT_EQ(Outcome(b), "ok 2x2");
  b.resize(14 + 40 + 6);  // masks cut short
  EXPECT_EQ(Outcome(b), "Stream read error");
}

TEST(PreviewBitmap, PictureKindByExtension) {
  // The extension is matched without regard to case.
  EXPECT_EQ(PictureKindForFile("/a/b.bmp"), TPictureKind::Bitmap);
  EXPECT_EQ(PictureKindForFile("/a/b.BMP"), TPictureKind::Bitmap);
  EXPECT_EQ(PictureKindForFile("x.png"), TPictureKind::Other);
  // Only the text after the last dot of the name itself counts; no dot, or a dot only in a
  // directory, reports "(.)".
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"", "Unknown picture file extension (.)"},
               {"/a.dir/noext", "Unknown picture file extension (.)"},
               {"c.Xyz", "Unknown picture file extension (.Xyz)"},
               {"d.bmp.txt", "Unknown picture file extension (.txt)"}};
  for (const auto& c : cases) {
    try {
      PictureKindForFile(c.name);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.name;
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace ie
