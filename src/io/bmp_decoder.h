// Decoding Windows and OS/2 bitmaps from a byte stream into the image
// container, filling the image parameters from the headers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace ie {

class TStream;
class TIEBitmap;
class TIEMask;
class TIOParamsVals;
struct TProgressRec;

// Loads that would take more bytes than this are refused (Aborting set, the
// image left as it was). The program once ran as a 32-bit process that could
// never hold more; the limit keeps a few hostile header bytes from claiming
// gigabytes of memory or temporary file. Everything a load allocates counts,
// not only the pixels (see BmpLoadBytes).
constexpr std::int64_t kMaxBmpImageBytes = 0x7FFFFFFF;

// What one load allocates, as its header says.
struct TBmpLoadShape {
  std::int64_t Height = 0;
  std::int64_t ContainerRowBytes = 0;  // a row of the container
  std::int64_t FileRowBytes = 0;       // a row of the file (0: not read by rows)
  std::int64_t RleBytes = 0;           // compressed data held in memory
  std::int64_t AlphaBytes = 0;         // one alpha plane (32-bit images)
};

// The bytes a load takes at most: the pixels, the container's row table, the
// row and read-ahead buffers, the RLE data, and the alpha plane twice (the
// decoder's mask, then the container's channel); nothing when that does not
// fit 64 bits.
std::optional<std::int64_t> BmpLoadBytes(const TBmpLoadShape& shape);

// Reads BMP data at the stream's position into `bitmap` and `params`.
// dataSize: bytes of BMP data from here, or 0 when unknown. Failure shows only
// in *progress.Aborting. With headerOnly the parameters are filled but nothing
// is allocated. With noFileHeader (or params.IsResource) the data starts at
// the info header. A 32-bit image with mixed alpha leaves an 8-bit mask in
// alphaMask unless skipAlpha.
//
// Defined outcomes for damaged data: bytes the stream does not supply read
// as zero; pixels no data reaches (RLE skips, unsupported layouts, rows after
// a cancellation) are zero; palette indices beyond the file's palette are
// black; RLE records are bounds-checked and a delta past the last row ends
// the decode.
void DecodeBmpStream(TStream& stream, TIEBitmap& bitmap, std::int32_t dataSize,
                     TIOParamsVals& params, TProgressRec& progress, bool headerOnly,
                     bool noFileHeader, std::unique_ptr<TIEMask>& alphaMask, bool skipAlpha);

// Pixels per metre to dots per inch, rounded half to even; 0 gives `def`.
std::int32_t BmpDpiFromPelsPerMeter(std::int32_t pelsPerMeter, std::int32_t def);

// Palette entries that follow a non-core header.
std::int32_t BmpPaletteCount(std::uint32_t clrUsed, std::int32_t bitCount);

}  // namespace ie
