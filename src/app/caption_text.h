// What the caption under a picture on a photo sheet says: its file's name,
// or the day it was taken.
#pragma once

#include <cstdint>
#include <string>

namespace ie {

enum TCaptionKind : std::uint8_t { ckNone = 0, ckName = 1, ckDate = 2 };

// The caption of the picture in `file`:
// - ckName: the file's name, without its folder ("holiday.jpg");
// - ckDate: the day it was taken, "2024-07-14", from EXIF's DateTimeOriginal
//   ("2024:07:14 09:30:05", as the reader keeps it) when it gives the day,
//   else the day the file was last written, in local time; empty when
//   neither is known.
// ckNone: empty.
std::string CaptionText(TCaptionKind kind, const std::string& file, const std::string& dateTimeOriginal);

}  // namespace ie
