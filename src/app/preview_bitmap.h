// The picture box's bitmap reader: what it accepts and rejects, and the
// texts of its errors. It checks the whole file layout first, so that a
// file it accepts can be decoded without surprises.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ie {

// Kinds of picture the picture box knows, found by a file name's extension.
enum class TPictureKind { Bitmap, Other };

// The kind registered for a file name's extension (compared in lower case,
// the most recently registered kind first). Raises EInvalidGraphic
// "Unknown picture file extension (.%s)" when there is none.
TPictureKind PictureKindForFile(const std::string& fileName);

// What a bitmap file's headers announce, once checked.
struct TPreviewLayout {
  bool empty = false;  // a zero-length file: an empty picture
  std::int32_t width = 0, height = 0, bitCount = 0;
};

// Checks a bitmap file's bytes as the bitmap reader does. Raises
// EReadError ("Stream read error") when the file is shorter than its 14-byte
// file header, or than the header, colour table or pixel data it announces;
// EInvalidGraphic ("Bitmap image is not valid") when it does not start with
// "BM", its planes field is not 1, its colour table is larger than 1024
// bytes, or its header or size cannot describe a bitmap.
TPreviewLayout CheckPreviewBitmap(std::span<const std::uint8_t> file);
// The same from the file's first kPreviewHeadBytes bytes (fewer when the file
// is shorter) and its size, so that a large file need not be read whole.
constexpr std::size_t kPreviewHeadBytes = 54;
TPreviewLayout CheckPreviewBitmap(std::span<const std::uint8_t> head, std::uint64_t fileSize);

}  // namespace ie
