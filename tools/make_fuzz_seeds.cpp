// make_fuzz_seeds TARGET DIR
//
// Writes small BMP files of every header size, depth, compression and row
// order into DIR, as the starting corpus of the fuzz target TARGET
// (decode_bmp or load_file, which read whole BMP files, or render_page,
// which reads 16 bytes of print settings before the file). For skin_file
// it writes the built-in skins.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/skin_builtin.h"
#include "common/bmp_writer.h"

using ie::test::TBmpDesc;

// Takes exactly two arguments, TARGET and DIR, and returns status 1 on a wrong count, an unknown
// target or a failed write in the skin branch.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_seeds TARGET DIR\n");
    return 1;
  }
  const std::string target = argv[1], dir = argv[2];
  // Writes each built-in skin's text as raw bytes to builtin_0, builtin_1 and so on, and stops
  // with status 1 at the first write that fails.
  if (target == "skin_file") {
    int n = 0;
    for (const ie::TBuiltInSkin& s : ie::BuiltInSkins()) {
      const std::string text = s.Text;
      const std::vector<std::uint8_t> bytes(text.begin(), text.end());
      if (ie::test::WriteFileBytes(dir + "/builtin_" + std::to_string(n++), bytes)) continue;
      std::fprintf(stderr, "cannot write into %s\n", dir.c_str());
      return 1;
    }
    std::printf("%d seeds\n", n);
    return 0;
  }
  if (target != "decode_bmp" && target != "load_file" && target != "render_page") {
    std::fprintf(stderr, "unknown target %s\n", target.c_str());
    return 1;
  }
  // One row per BMP seed: header size in bytes, bits per pixel, compression code, row order,
  // width, height, palette entry count, and three masks copied into the description as they stand.
  struct TSeed {
    const char* name;
    int header, bits;
    unsigned compression;
    bool topDown;
    int w, h, palette;
    unsigned masks[3];
  };
  const TSeed seeds[] = {
      {"core_1", 12, 1, 0, false, 9, 3, 2, {}},
      {"core_4", 12, 4, 0, false, 5, 3, 16, {}},
      {"core_8", 12, 8, 0, false, 5, 3, 256, {}},
      {"core_24", 12, 24, 0, false, 3, 2, 0, {}},
      {"v3_1", 40, 1, 0, false, 17, 3, 2, {}},
      {"v3_1_topdown", 40, 1, 0, true, 17, 3, 2, {}},
      {"v3_4", 40, 4, 0, false, 7, 3, 16, {}},
      {"v3_4_short_palette", 40, 4, 0, false, 7, 3, 5, {}},
      {"v3_8", 40, 8, 0, false, 7, 3, 256, {}},
      {"v3_8_topdown", 40, 8, 0, true, 7, 3, 256, {}},
      {"v3_8_short_palette", 40, 8, 0, false, 7, 3, 12, {}},
      {"v3_16", 40, 16, 0, false, 5, 3, 0, {}},
      {"v3_16_565", 40, 16, 3, false, 5, 3, 0, {0xF800, 0x07E0, 0x001F}},
      {"v3_16_odd_masks", 40, 16, 3, false, 5, 3, 0, {0x00F0, 0xF00F, 0}},
      {"v3_24", 40, 24, 0, false, 5, 3, 0, {}},
      {"v3_24_topdown", 40, 24, 0, true, 5, 3, 0, {}},
      {"v3_32", 40, 32, 0, false, 4, 3, 0, {}},
      {"v3_32_bitfields", 40, 32, 3, true, 4, 3, 0, {0xFF0000, 0xFF00, 0xFF}},
      {"v3_rle8", 40, 8, 1, false, 23, 4, 256, {}},
      {"v3_rle8_topdown", 40, 8, 1, true, 23, 4, 256, {}},
      {"v3_rle4", 40, 4, 2, false, 23, 4, 16, {}},
      {"h52_8", 52, 8, 0, false, 4, 2, 256, {}},
      {"h56_24", 56, 24, 0, false, 4, 2, 0, {}},
      {"os2v2_4_rle", 64, 4, 2, false, 9, 3, 16, {}},
      {"v4_8", 108, 8, 0, false, 4, 2, 256, {}},
      {"v5_32", 124, 32, 0, false, 4, 2, 0, {}},
      {"v5_16_565_topdown", 124, 16, 3, true, 4, 2, 0, {0xF800, 0x07E0, 0x001F}},
      {"bits_2_unsupported", 40, 2, 0, false, 4, 2, 4, {}},
  };
  // Print settings for render_page, taken in turn: margins, positions, size
  // mode and native flag, specified size, gamma, storage and filter, image
  // resolution, preview size, paper.
  const std::vector<std::vector<std::uint8_t>> settings = {
      {72, 72, 72, 72, 1, 1, 1, 96, 64, 0, 0, 5, 5, 155, 41, 10},
      {40, 40, 40, 40, 0, 2, 0x80, 96, 64, 3, 0x41, 4, 6, 100, 30, 18},
      {72, 72, 72, 72, 2, 0, 3, 200, 250, 4, 0x80, 5, 5, 155, 41, 27},
      {20, 90, 60, 30, 3, 1, 0x82, 48, 24, 40, 0x01, 0, 1, 60, 20, 63},
  };
  // written counts only the files that were actually written; next picks the settings row for the
  // following render_page file.
  int written = 0;
  std::size_t next = 0;
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bmp) {
    std::vector<std::uint8_t> bytes;
    // Rows are taken round-robin, so with four rows the first and fifth seeds share row 0; 28
    // table seeds plus the two hand-made streams use the rows 7 times over and then 2 more.
    if (target == "render_page") bytes = settings[next++ % settings.size()];
    bytes.insert(bytes.end(), bmp.begin(), bmp.end());
    // A failed write is passed over without a message; only the final count shows it.
    if (ie::test::WriteFileBytes(dir + "/" + name + ".bmp", bytes)) ++written;
  };
  for (const TSeed& s : seeds) {
    TBmpDesc b;
    b.headerSize = s.header;
    b.bitCount = s.bits;
    b.compression = s.compression;
    b.topDown = s.topDown;
    b.width = s.w;
    b.height = s.h;
    b.palette = ie::test::TestPalette(static_cast<std::size_t>(s.palette));
    for (int i = 0; i < 3; ++i) b.masks[i] = s.masks[i];
    // Pixel count of the image, for example 9 x 3 = 27 for core_1.
    const std::size_t n = static_cast<std::size_t>(s.w) * s.h;
    // Upper bound passed with the pixels: 2 for 1 bit, 16 for 4, 256 for 8, 65536 for 16, 1 << 24
    // for 24, and 0 for 32.
    const std::uint32_t limit = s.bits <= 8 ? (1u << s.bits) : s.bits == 16 ? 65536u : s.bits == 24 ? (1u << 24) : 0u;
    // Compression codes 1 and 2 take RunPixels; every other seed takes RandomPixels, both called
    // with the same third argument 1.
    b.pixels = s.compression == 1 || s.compression == 2 ? ie::test::RunPixels(n, limit, 1) : ie::test::RandomPixels(n, limit, 1);
    // For uncompressed 32-bit seeds the low 24 bits are kept and the top byte is set to 0x80 on
    // every third pixel (i = 0, 3, 6) and to 0xFF elsewhere; 0x12345678 at i = 3 becomes
    // 0x80345678.
    if (s.bits == 32 && s.compression == 0)
      for (std::size_t i = 0; i < n; ++i) b.pixels[i] = (b.pixels[i] & 0xFFFFFF) | ((i % 3 == 0 ? 0x80u : 0xFFu) << 24);
    write(s.name, ie::test::WriteBmp(b));
  }
  // A few hand-made RLE streams with deltas and overlong runs.
  TBmpDesc r;
  r.bitCount = 8;
  r.compression = 1;
  r.width = 8;
  r.height = 4;
  r.palette = ie::test::TestPalette(256);
  r.rawPixelData = {2, 9, 0, 2, 3, 1, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 2, 0, 9, 0, 1};
  write("rle8_deltas", ie::test::WriteBmp(r));
  // r is reused, so the 8 x 4 size set above carries over to the second stream, and only depth,
  // compression, palette and bytes change.
  r.bitCount = 4;
  r.compression = 2;
  r.palette = ie::test::TestPalette(16);
  r.rawPixelData = {5, 0x3A, 0, 2, 1, 1, 0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0, 0, 1};
  write("rle4_deltas", ie::test::WriteBmp(r));
  std::printf("%d seeds written to %s\n", written, dir.c_str());
  // Status 0 as long as at least one file was written, even if others failed.
  return written > 0 ? 0 : 1;
}
