// The readers of the registry's picture formats other than BMP, one file
// each (src/io/*_reader.cpp), each adapting one library. They share the
// registry's reading signature: the picture at the stream's position into
// the container and the parameters, failure in Aborting with the library's
// reason in the progress record (see picture_load.h).
#pragma once

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

// PNG through libspng: palette pictures as palette indices, grey as grey,
// colour as 24-bit colour, 16-bit samples to 8, transparency into the alpha
// channel, an embedded profile to sRGB, the resolution from pHYs, turned
// upright by the orientation in eXIf.
void ReadPngStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

// JPEG through libjpeg-turbo's libjpeg interface, straight into the
// container's rows: grey as grey, colour and CMYK as 24-bit colour, an
// embedded profile to sRGB, the resolution from JFIF or EXIF, turned
// upright by the EXIF orientation, at a reduced scale when the parameters'
// LoadFitWidth and LoadFitHeight allow it. A corrupt or truncated file ends
// the load with libjpeg's message; its warnings are never printed.
void ReadJpegStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

// TIFF (the first page) through libtiff. Strips of
// 1-, 8- and 16-bit grey, palette and RGB(A) samples go straight into the
// container (palette pictures as indices, black and white as 1 bit); every
// other layout goes through libtiff's RGBA reader. Resolution and unit from
// the file, turned upright by its orientation tag, an embedded profile to
// sRGB. libtiff's errors become the reason, its warnings are dropped.
void ReadTiffStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

// GIF (the first frame) through giflib, as palette indices on its logical
// screen (the screen's background where the frame
// does not reach), its transparent colour into the alpha channel.
void ReadGifStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

// WebP (lossy and lossless; the first frame of an animation) through
// libwebp, as 24-bit colour, its alpha into the alpha channel, an ICC profile to sRGB, the resolution and orientation
// from its EXIF chunk.
void ReadWebpStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool preview);

}  // namespace ie
