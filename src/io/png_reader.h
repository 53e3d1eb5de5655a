// Portable Network Graphics through libspng.
#pragma once

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

// Reads the PNG at the stream's position: palette pictures as palette
// indices, grey as grey, colour as 24-bit colour, 16-bit samples to 8,
// transparency into the alpha channel, an embedded profile to sRGB, the
// resolution from pHYs and the orientation from eXIf. Failure shows in
// Aborting, with the reason in the progress record.
void ReadPngStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

}  // namespace ie
