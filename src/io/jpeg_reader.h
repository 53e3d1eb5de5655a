// JPEG through libjpeg-turbo's libjpeg interface.
#pragma once

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

// Reads the JPEG at the stream's position straight into the container's
// rows: grey as grey, colour and CMYK as 24-bit colour, an embedded profile
// to sRGB, the resolution from JFIF or EXIF, turned upright by the EXIF
// orientation. A corrupt or truncated file ends the load with libjpeg's
// message as the reason; its warnings are never printed.
void ReadJpegStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                    bool preview);

}  // namespace ie
