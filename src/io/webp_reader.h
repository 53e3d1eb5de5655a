// WebP (lossy and lossless; the first frame of an animation) through libwebp.
#pragma once

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

// Reads the WebP at the stream's position as 24-bit colour, its alpha into
// the alpha channel, an ICC profile to sRGB, the resolution and orientation
// from its EXIF chunk.
void ReadWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                    bool preview);

}  // namespace ie
