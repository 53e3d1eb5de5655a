// What the library-backed picture readers (PNG, JPEG, TIFF, GIF, WebP) do
// alike: refuse a picture too large to load before anything is allocated,
// allocate the container, fill the parameters every reader fills, carry
// alpha into the alpha channel, and end a load with the library's reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/ietypes.h"
#include "platform/big_buffer.h"

namespace ie {

class TIEBitmap;
class TIOParamsVals;
class TStream;
struct TProgressRec;

// The most a picture load may take, in bytes: the BMP decoder's limit,
// unless lowered (the fuzz targets lower it, so that a few header bytes
// cannot make every run allocate gigabytes).
std::int64_t PictureLoadLimit();
void SetPictureLoadLimit(std::int64_t bytes);

// Ends the load: Aborting set, the reason kept for the caller.
void FailLoad(TProgressRec& progress, const std::string& reason);

// Allocates a width x height picture in `format` (with an alpha channel
// when `alpha`), after checking that it, its row table, the alpha plane and
// `scratch` bytes of the reader's own stay within the load limit. On
// failure the load is ended with a reason and false returned; the
// container is untouched when the size is refused.
bool AllocatePicture(TIEBitmap& bitmap, std::int64_t width, std::int64_t height, TIEPixelFormat format,
                     bool alpha, std::int64_t scratch, TProgressRec& progress);

// The bytes TurnUpright takes beside a width x height picture (its alpha
// plane with it when `alpha`): a whole turned copy for a quarter turn
// (orientations 5 to 8), none for the rest, which turn in place. More than
// any load may take when it does not fit 64 bits. The readers count it in
// their scratch, so that a picture too large to turn is refused before it
// is decoded.
std::int64_t UprightTurnBytes(std::int64_t width, std::int64_t height, TIEPixelFormat format, bool alpha,
                              std::int32_t orientation);

// Size, samples and resolution (0 for the default). The resolution is kept
// exact beside its whole dots per inch, except where it lies within 1/2000
// of a whole value: writers that store dots per metre or centimetre round
// 72 dpi to 2835 per metre, and mean 72.
void SetPictureParams(TIOParamsVals& params, std::int32_t width, std::int32_t height,
                      std::int32_t bitsPerSample, std::int32_t samplesPerPixel, double dpiX, double dpiY);

// The resolution of pixels whose file gives only their aspect (x:y
// density without a unit): the default on the horizontal axis and the
// vertical one in proportion, so that the picture keeps its shape.
struct TDpiPair {
  double X = 0, Y = 0;
};
TDpiPair AspectOnlyDpi(double xDensity, double yDensity);

// Turns the loaded picture upright by its EXIF orientation, the size and
// resolution in the parameters with it; false (the load ended) when there
// was no memory to turn it.
bool TurnUpright(TIEBitmap& bitmap, TIOParamsVals& params, std::int32_t orientation, TProgressRec& progress);

// The scale at which a picture of width x height stored pixels, turned as
// its EXIF orientation shows it, fits the box of the load's hint
// (LoadFitWidth x LoadFitHeight); 0 without a hint.
double FitHintScale(const TIOParamsVals& params, std::int64_t width, std::int64_t height, std::int32_t orientation);

// Alpha as the BMP reader keeps it: written row by row into the alpha
// channel, which is dropped at the end when every value was 255, or every
// value 0 (both mean the picture is opaque).
class TAlphaRows {
 public:
  explicit TAlphaRows(TIEBitmap& bitmap) : fBitmap(bitmap) {}
  std::uint8_t* Row(std::int32_t y);
  // After the row's values are written.
  void Written(const std::uint8_t* row, std::int32_t width);
  void Finish();

 private:
  TIEBitmap& fBitmap;
  bool fAllOpaque = true, fAllZero = true;
};

// The progress of a reader's rows: reports each change of the whole
// percentage, and tells whether to go on (false once Aborting is set).
class TRowsProgress {
 public:
  TRowsProgress(TProgressRec& progress, std::int32_t height);
  bool Row(std::int32_t done);

 private:
  TProgressRec& fProgress;
  double fPer = 0;
  std::int32_t fLast = -1;
};

// A stream read through a 64 KiB buffer, for libraries that ask for a few
// bytes at a time (PNG chunk headers, GIF block lengths): each would
// otherwise be a system call.
class TBufferedReader {
 public:
  explicit TBufferedReader(TStream& stream) : fStream(stream), fBuf(64 * 1024) {}
  // Up to n bytes into dst; fewer only where the stream ends. Errors of the
  // stream pass to the caller.
  std::size_t Read(void* dst, std::size_t n);

 private:
  TStream& fStream;
  std::vector<std::uint8_t> fBuf;
  std::size_t fPos = 0, fLen = 0;
};

// The rest of the stream, for libraries that decode from memory: its bytes
// are the first `length` of `out`, which is large pages for a large file.
// False with a reason when it exceeds the load limit or memory is short.
bool ReadRestOfStream(TStream& stream, TBigBuffer& out, std::size_t& length, TProgressRec& progress);

// `pixels` 3-byte pixels from src to dst with the first and third bytes
// swapped (RGB to BGR); src and dst may be the same.
void SwapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::int64_t pixels);
// `pixels` RGBA or BGRA pixels to 3 bytes each (red and blue swapped when
// `swap`), the fourth bytes into `alpha` when it is not null.
void SplitAlpha(const std::uint8_t* src, std::int64_t pixels, bool swap, std::uint8_t* dst, std::uint8_t* alpha);

}  // namespace ie
