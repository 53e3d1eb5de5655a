/*
 * Checks a bitmap file's headers against its size without decoding pixels, and maps file
 * extensions to picture kinds. The checks work from a head of at most kPreviewHeadBytes bytes plus
 * the full size. Every field read lies in the first 54 bytes, and sizes beyond the head are only
 * compared with the file size, so a short file raises EReadError before any read past its end.
 */
#include "app/preview_bitmap.h"

#include <algorithm>
#include <cstring>

#include "io/file_formats.h"
#include "platform/checked.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

// Little-endian reads; callers check first that the bytes exist.
std::uint32_t U32(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

[[noreturn]] void Invalid() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Kinds in registration order; lookups go from the last one back.
struct KindRow {
  const char* ext;
  TPictureKind kind;
};
constexpr KindRow kKinds[] = {
    {"tiff", TPictureKind::Other}, {"tif", TPictureKind::Other}, {"wmf", TPictureKind::Other},
    {"emf", TPictureKind::Other},  {"ico", TPictureKind::Other}, {"bmp", TPictureKind::Bitmap},
    {"jpg", TPictureKind::Other},  {"jpeg", TPictureKind::Other}, {"png", TPictureKind::Other},
};

}  // namespace

TPictureKind PictureKindForFile(const std::string& fileName) {
  std::string ext = FileExtension(fileName);
  if (!ext.empty()) ext.erase(0, 1);
  const std::string lower = LowerCaseAscii(ext);
  // Searching from the end lets a later row for the same extension win.
  for (auto it = std::rbegin(kKinds); it != std::rend(kKinds); ++it)
    if (lower == it->ext) return it->kind;
  throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
}

TPreviewLayout CheckPreviewBitmap(std::span<const std::uint8_t> file) {
  return CheckPreviewBitmap(file.first(std::min(file.size(), kPreviewHeadBytes)), file.size());
}

TPreviewLayout CheckPreviewBitmap(std::span<const std::uint8_t> file, std::uint64_t size) {
  TPreviewLayout out;
  if (size == 0) {
    out.empty = true;
    return out;
  }
  // Every field read below lies within the head; past it only sizes count.
  if (file.size() < std::min<std::uint64_t>(size, kPreviewHeadBytes)) throw EReadError();
  if (size < 14) throw EReadError();
  if (file[0] != 'B' || file[1] != 'M') Invalid();
  const std::uint32_t offBits = U32(file, 10);
  // The header-size field ends at byte 18, so this check comes before it is read.
  if (size < 18) throw EReadError();
  const std::uint32_t headerSize = U32(file, 14);
  std::uint64_t pos = 14;
  std::uint32_t compression = 0, clrUsed = 0, sizeImage = 0;
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bits = 0;
  std::uint64_t tableBytes = 0;
  if (headerSize == 12) {
    if (size < pos + 12) throw EReadError();
    width = U16(file, 18);
    height = U16(file, 20);
    planes = U16(file, 22);
    bits = U16(file, 24);
    if (planes != 1) Invalid();
    // Core headers store colour entries in 3 bytes: 8 bits gives 3 << 8 = 768 bytes.
    if (bits <= 8) tableBytes = 3ull << bits;
  } else {
    if (headerSize < 40) Invalid();
    if (size < pos + headerSize) throw EReadError();
    width = static_cast<std::int32_t>(U32(file, 18));
    height = static_cast<std::int32_t>(U32(file, 22));
    planes = U16(file, 26);
    bits = U16(file, 28);
    compression = U32(file, 30);
    sizeImage = U32(file, 34);
    clrUsed = U32(file, 46);
    if (planes != 1) Invalid();
    // A zero colour count means the full table for 8 bits or fewer: 8 bits gives 256 entries, 1024
    // bytes, the largest table accepted; clrUsed 257 gives 1028 and is rejected below.
    const std::uint64_t entries = clrUsed != 0 ? clrUsed : (bits <= 8 ? (1ull << bits) : 0);
    tableBytes = entries * 4;
    // Colour masks follow a 40-byte header for bit-field images.
    if (compression == 3 && headerSize == 40) tableBytes += 12;
  }
  if (tableBytes > 1024 + (compression == 3 ? 12u : 0u)) Invalid();
  pos += headerSize;
  if (size < pos + tableBytes) throw EReadError();
  if (height < 0) height = -height;
  // A top-down height of INT32_MIN becomes 2147483648 once negated, which the INT32_MAX test
  // rejects.
  if (width <= 0 || height == 0 || height > INT32_MAX) Invalid();
  std::uint64_t dataBytes = 0;
  if (compression == 1 || compression == 2) {
    // Run-length data is sized by the header's own image-size field, since its length cannot be
    // worked out from the dimensions.
    dataBytes = sizeImage;
  } else {
    // Pixel data too large to count is more than any file holds.
    const auto rowLen = RowLength(width, bits);
    if (!rowLen) throw EReadError();
    const auto total = ImageBytes(*rowLen, height);
    if (!total) throw EReadError();
    dataBytes = static_cast<std::uint64_t>(*total);
  }
  // Testing dataStart against size first keeps size - dataStart from wrapping below zero.
  const std::uint64_t dataStart = offBits != 0 ? offBits : pos + tableBytes;
  if (dataStart > size || size - dataStart < dataBytes) throw EReadError();
  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  out.bitCount = bits;
  return out;
}

}  // namespace ie
