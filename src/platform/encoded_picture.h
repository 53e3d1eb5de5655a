// A picture's own compressed data, kept beside its decoded pixels so that
// a device that takes that data as it is (a PDF page takes a JPEG) gets it
// instead of the pixels, when they are what the data decodes to.
#pragma once

#include <cstdint>
#include <vector>

namespace ie {

struct TEncodedPicture {
  // The JPEG file's bytes, from its start of image to its end.
  std::vector<std::uint8_t> Jpeg;
  // As stored, before turning upright.
  std::int32_t Width = 0, Height = 0;
  // 1: grey, 3: colour (YCbCr or RGB, as the file says).
  int Components = 3;
  // The EXIF orientation (1 to 8) that the decoded pixels were turned by.
  int Orientation = 1;
  // The three components are YCbCr (the decoder turns them into RGB); else
  // they are RGB as they stand.
  bool YCbCr = true;
  // PixelHash of the upright pixels the data decoded to.
  std::uint64_t PixelHash = 0;
};

}  // namespace ie
