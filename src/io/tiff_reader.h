// TIFF (the first page) through libtiff.
#pragma once

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

// Reads the first page of the TIFF at the stream's position. Strips of
// 1-, 8- and 16-bit grey, palette and RGB(A) samples go straight into the
// container (palette pictures as indices, black and white as 1 bit); every
// other layout goes through libtiff's RGBA reader. Resolution and unit from
// the file, turned upright by its orientation tag, an embedded profile to
// sRGB. libtiff's errors become the reason, its warnings are dropped.
void ReadTiffStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                    bool preview);

}  // namespace ie
