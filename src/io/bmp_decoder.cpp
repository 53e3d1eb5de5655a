#include "io/bmp_decoder.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/ieparams.h"
#include "io/bmp_rle.h"
#include "io/bmp_rows.h"
#include "io/progress.h"
#include "platform/checked.h"
#include "platform/stream.h"

namespace ie {

namespace {

constexpr std::uint16_t kBM = 19778;  // the letters B, M
constexpr std::uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitfields = 3;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

// Reads up to n bytes; what the stream does not supply reads as zero.
void ReadOrZero(TStream& s, void* buf, std::int64_t n) {
  if (n <= 0) return;
  std::int64_t got = s.Read(buf, n);
  if (got < 0) got = 0;
  if (got < n) std::memset(static_cast<std::uint8_t*>(buf) + got, 0, static_cast<std::size_t>(n - got));
}

void ClearRow(TIEBitmap& bitmap, std::int32_t row) {
  std::memset(bitmap.GetScanLine(row), 0, static_cast<std::size_t>(bitmap.RowLen()));
}

void ClearImage(TIEBitmap& bitmap) {
  const std::int32_t h = bitmap.Height();
  for (std::int32_t r = 0; r < h; ++r) ClearRow(bitmap, r);
}

// The progress step taken before each uncompressed row: report when the
// whole-number percentage changes, and tell whether to go on.
class TRowProgress {
 public:
  TRowProgress(TProgressRec& pr, const bool& aborting, std::int32_t height)
      : fProgress(pr), fAborting(aborting), fHeight(height) {}

  bool Step(std::int32_t y) {
    const auto per = static_cast<std::int32_t>((fHeight - 1 - y) * fProgress.per1);
    if (fProgress.fOnProgress && per != fLast) fProgress.fOnProgress(fProgress.Sender, per);
    fLast = per;
    return !fAborting;
  }

 private:
  TProgressRec& fProgress;
  const bool& fAborting;
  std::int32_t fHeight;
  std::int32_t fLast = -1;
};

// The uncompressed row loop: file rows in order, each to its container row.
// readRow(row) reads and stores one row. A cancelled decode clears the rows
// it did not reach.
template <class ReadRow>
void UncompressedRows(TIEBitmap& bitmap, bool topDown, TRowProgress& progress, ReadRow readRow) {
  const std::int32_t h = bitmap.Height();
  for (std::int32_t y = h - 1; y >= 0; --y) {
    const std::int32_t row = topDown ? h - 1 - y : y;
    if (!progress.Step(y)) {
      for (std::int32_t rest = y; rest >= 0; --rest) ClearRow(bitmap, topDown ? h - 1 - rest : rest);
      return;
    }
    readRow(row);
  }
}

// Uncompressed rows come through a read-ahead buffer: one system call per
// row costs more than the copy it saves on small rows. The buffer is small
// enough to stay in cache, so the second copy is cheap; rows at least as
// large as the buffer go straight to their destination. What the reader took
// ahead is given back to the stream when it is done.
class TRowReader {
 public:
  static constexpr std::int64_t kChunk = 256 * 1024;

  // `expected`: the bytes the rows will take, so small images get a small buffer.
  TRowReader(TStream& s, std::int64_t expected)
      : fStream(s), fBuf(static_cast<std::size_t>(std::clamp<std::int64_t>(expected, 1, kChunk))) {}
  ~TRowReader() {
    try {
      if (fLen > fPos) fStream.Seek(-static_cast<std::int64_t>(fLen - fPos), TSeekOrigin::soCurrent);
    } catch (...) {
      // The stream's position no longer matters to anyone once it fails.
    }
  }
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

  // n bytes into dst; bytes past the end of the stream read as zero.
  void Read(std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
      if (fPos == fLen) {
        if (fEnd) {  // the stream has ended: no more system calls
          std::memset(dst, 0, n);
          return;
        }
        if (n >= fBuf.size()) {
          std::int64_t got = fStream.Read(dst, static_cast<std::int64_t>(n));
          if (got < 0) got = 0;
          if (static_cast<std::size_t>(got) < n) {
            std::memset(dst + got, 0, n - static_cast<std::size_t>(got));
            fEnd = true;
          }
          return;
        }
        Fill();
        continue;
      }
      const std::size_t take = std::min(n, fLen - fPos);
      std::memcpy(dst, fBuf.data() + fPos, take);
      fPos += take;
      dst += take;
      n -= take;
    }
  }

  // The next n bytes, in place in the read-ahead buffer when they lie there
  // whole (no copy), otherwise read into `scratch` (n bytes). Valid until
  // the next call.
  const std::uint8_t* Next(std::uint8_t* scratch, std::size_t n) {
    if (fLen - fPos >= n) {
      const std::uint8_t* p = fBuf.data() + fPos;
      fPos += n;
      return p;
    }
    Read(scratch, n);
    return scratch;
  }

  // Reads n bytes of which only the first `keep` go to dst.
  void ReadPart(std::uint8_t* dst, std::size_t n, std::size_t keep) {
    if (keep >= n) return Read(dst, n);
    Read(dst, keep);
    Skip(n - keep);
  }

 private:
  void Fill() {
    const std::int64_t got = fStream.Read(fBuf.data(), static_cast<std::int64_t>(fBuf.size()));
    fLen = got > 0 ? static_cast<std::size_t>(got) : 0;
    fPos = 0;
    if (fLen < fBuf.size()) fEnd = true;
  }
  void Skip(std::size_t n) {
    const std::size_t inBuf = std::min(n, fLen - fPos);
    fPos += inBuf;
    if (n > inBuf) fStream.Seek(static_cast<std::int64_t>(n - inBuf), TSeekOrigin::soCurrent);
  }

  TStream& fStream;
  std::vector<std::uint8_t> fBuf;
  std::size_t fPos = 0, fLen = 0;
  bool fEnd = false;  // the stream gave less than asked: it has ended
};

// RLE data held in memory; never more than the stream still holds. Not
// cleared first: the read fills it (and zeroes what the stream fails to give).
struct TRleData {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

TRleData ReadRleData(TStream& s, std::int64_t claimed) {
  const std::int64_t left = std::max<std::int64_t>(s.Size() - s.Position(), 0);
  const std::int64_t n = std::clamp<std::int64_t>(claimed, 0, left);
  TRleData data{std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(n)),
                static_cast<std::size_t>(n)};
  ReadOrZero(s, data.bytes.get(), n);
  return data;
}

// RLE pixel sinks: palette indices, or colours through the palette. Each
// pixel is written once, so the image is not cleared first; padding after
// the pixels of a row is zeroed when the row is reached.
struct TRleSinkBase {
  TIEBitmap& fBitmap;
  TProgressRec& fProgress;
  const bool& fAborting;
  std::int32_t fHeight;
  std::int32_t fWidth;
  std::size_t fPixelBytes;  // of a row, padding excluded
  std::uint8_t* fRow = nullptr;

  void Row(std::int32_t r) {
    fRow = fBitmap.GetScanLine(r);
    const auto len = static_cast<std::size_t>(fBitmap.RowLen());
    if (len > fPixelBytes) std::memset(fRow + fPixelBytes, 0, len - fPixelBytes);
  }
  void ZeroRow(std::int32_t r) { ClearRow(fBitmap, r); }
  bool EndOfLine(std::int32_t y) {
    if (fProgress.fOnProgress)
      fProgress.fOnProgress(fProgress.Sender, static_cast<std::int32_t>((fHeight - y) * fProgress.per1));
    return !fAborting;
  }
};

// Runs are mostly a few pixels: a plain loop beats a call to memset or memcpy.
struct TRleIndexSink : TRleSinkBase {
  void Fill8(std::int32_t col, std::uint8_t a, std::uint8_t b) {
    const std::uint64_t v = (a | (std::uint64_t{b} << 8)) * 0x0001000100010001u;
    std::memcpy(fRow + col, &v, 8);
  }
  void Fill(std::int32_t col, std::int32_t count, std::uint8_t a, std::uint8_t b) {
    std::uint8_t* p = fRow + col;
    if (count <= 8 && col + 8 <= fWidth) {
      // As the RGB sink: one 8-byte store, the pixels after the run to be
      // written later.
      Fill8(col, a, b);
      return;
    }
    if (a == b && count > 32) {
      std::memset(p, a, static_cast<std::size_t>(count));
      return;
    }
    for (std::int32_t i = 0; i < count; ++i) p[i] = (i & 1) ? b : a;
  }
  void Copy(std::int32_t col, const std::uint8_t* indices, std::int32_t count) {
    std::uint8_t* p = fRow + col;
    if (count <= 8 && col + 8 <= fWidth) {
      std::memcpy(p, indices, 8);  // the reader guarantees eight readable indices
      return;
    }
    std::memcpy(p, indices, static_cast<std::size_t>(count));
  }
  void Zero(std::int32_t col, std::int32_t count) { Fill(col, count, 0, 0); }
};

// The colours of a run, for each value of a run record's byte: sixteen
// pixels, alternately its two nibbles' colours (RLE4) or all its colour
// (RLE8). 48 bytes are whole periods of either, so a run of any length is
// copies of the one block.
class TRleRuns {
 public:
  static constexpr std::int32_t kPixels = 16;
  TRleRuns(const TBmpPaletteLut& lut, bool rle4) : fRle4(rle4), fBlocks(256 * kBytes) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      const std::uint32_t a = lut.fPacked[rle4 ? v >> 4 : v], b = lut.fPacked[rle4 ? v & 15 : v];
      std::uint8_t* block = fBlocks.data() + v * kBytes;
      for (std::int32_t i = 0; i < kPixels; ++i) {
        const std::uint32_t c = (i & 1) ? b : a;
        block[3 * i] = static_cast<std::uint8_t>(c);
        block[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        block[3 * i + 2] = static_cast<std::uint8_t>(c >> 16);
      }
    }
  }
  // The block of a run of indices a, b (the nibbles of an RLE4 byte; equal in RLE8).
  const std::uint8_t* Block(std::uint8_t a, std::uint8_t b) const {
    const std::uint32_t v = fRle4 ? ((a & 15u) << 4) | (b & 15u) : a;
    return fBlocks.data() + v * kBytes;
  }

 private:
  static constexpr std::size_t kBytes = 3 * kPixels;
  bool fRle4;
  std::vector<std::uint8_t> fBlocks;
};

struct TRleRGBSink : TRleSinkBase {
  const TBmpPaletteLut& fLut;
  const TRleRuns& fRuns;
  std::uint8_t* At(std::int32_t col) const { return fRow + 3 * static_cast<std::int64_t>(col); }
  void Fill8(std::int32_t col, std::uint8_t a, std::uint8_t b) { std::memcpy(At(col), fRuns.Block(a, b), 24); }
  void Fill(std::int32_t col, std::int32_t count, std::uint8_t a, std::uint8_t b) {
    const std::uint8_t* block = fRuns.Block(a, b);
    std::uint8_t* p = At(col);
    if (count <= 8 && col + 8 <= fWidth) {
      // A short run as eight pixels without a branch on its length: the
      // pixels after it are the reader's to write or zero later.
      std::memcpy(p, block, 24);
      return;
    }
    std::int32_t i = 0;
    for (; count - i >= TRleRuns::kPixels; i += TRleRuns::kPixels)
      std::memcpy(p + 3 * static_cast<std::int64_t>(i), block, 3 * TRleRuns::kPixels);
    std::memcpy(p + 3 * static_cast<std::int64_t>(i), block, 3 * static_cast<std::size_t>(count - i));
  }
  void Copy(std::int32_t col, const std::uint8_t* indices, std::int32_t count) {
    if (count <= 8 && col + 9 <= fWidth) {
      // As a short run: eight 4-byte stores, each one's fourth byte
      // overwritten by the next pixel or written later by the reader.
      std::uint8_t* p = At(col);
      for (int i = 0; i < 8; ++i) std::memcpy(p + 3 * i, &fLut.fPacked[indices[i]], 4);
      return;
    }
    ExpandBmp8ToRGB(indices, count, fLut, At(col));
  }
  void Zero(std::int32_t col, std::int32_t count) {
    std::memset(At(col), 0, 3 * static_cast<std::size_t>(count));
  }
};

void DecodeRle(TStream& s, std::int64_t rleSize, bool rle4, bool native, bool topDown,
               TIEBitmap& bitmap, const std::vector<TRGB>& colorMap, TProgressRec& progress,
               const bool& aborting) {
  const TRleData data = ReadRleData(s, rleSize);
  const std::int32_t w = bitmap.Width(), h = bitmap.Height();
  const std::size_t pixelBytes = (native ? 1u : 3u) * static_cast<std::size_t>(w);
  TRleSinkBase base{bitmap, progress, aborting, h, w, pixelBytes};
  if (native) {
    TRleIndexSink sink{base};
    DecodeBmpRle(data.bytes.get(), data.size, rle4, w, h, topDown, sink);
  } else {
    const TBmpPaletteLut lut(colorMap);
    const TRleRuns runs(lut, rle4);
    TRleRGBSink sink{base, lut, runs};
    DecodeBmpRle(data.bytes.get(), data.size, rle4, w, h, topDown, sink);
  }
}

// Copies the file's palette into an ie8p container; entries the file does
// not give are black rather than whatever the allocation left.
void SetNativePalette(TIEBitmap& bitmap, const std::vector<TRGB>& colorMap) {
  TRGB* pal = bitmap.PaletteBuffer();
  const std::int32_t n = bitmap.PaletteLength();
  if (pal == nullptr) return;
  for (std::int32_t i = 0; i < n; ++i)
    pal[i] = i < static_cast<std::int32_t>(colorMap.size()) ? colorMap[static_cast<std::size_t>(i)] : TRGB{0, 0, 0};
  bitmap.SyncPlatformPalette();
}

}  // namespace

std::optional<std::int64_t> BmpLoadBytes(const TBmpLoadShape& s) {
  const auto pixels = ImageBytes(s.ContainerRowBytes, s.Height);
  const auto table = CheckedMul<std::int64_t>(s.Height, sizeof(void*));
  const auto alpha = CheckedMul<std::int64_t>(s.AlphaBytes, 2);
  if (!pixels || !table || !alpha) return std::nullopt;
  // The read-ahead buffer never exceeds its chunk; the row buffer is one row.
  const std::int64_t buffers = std::min<std::int64_t>(s.FileRowBytes, TRowReader::kChunk) +
                               s.FileRowBytes;
  std::optional<std::int64_t> total = *pixels;
  for (const std::int64_t part : {*table, *alpha, buffers, s.RleBytes})
    if (total) total = CheckedAdd<std::int64_t>(*total, part);
  return total;
}

std::int32_t BmpDpiFromPelsPerMeter(std::int32_t pelsPerMeter, std::int32_t def) {
  // nearbyint rounds half to even in the default rounding mode.
  const double dpi = std::nearbyint(static_cast<double>(pelsPerMeter) / 100.0 * 2.54);
  const auto v = static_cast<std::int32_t>(dpi);
  return v == 0 ? def : v;
}

std::int32_t BmpPaletteCount(std::uint32_t clrUsed, std::int32_t bitCount) {
  if (clrUsed > 256) clrUsed = 0;
  if (clrUsed == 0 && bitCount <= 8) clrUsed = 1u << std::max(bitCount, 0);
  return static_cast<std::int32_t>(clrUsed);
}

void DecodeBmpStream(TStream& stream, TIEBitmap& bitmap, std::int32_t dataSize,
                     TIOParamsVals& params, TProgressRec& progress, bool headerOnly,
                     bool noFileHeader, std::unique_ptr<TIEMask>& alphaMask, bool skipAlpha) {
  bool localAborting = false;
  bool& aborting = progress.Aborting != nullptr ? *progress.Aborting : localAborting;

  const std::int64_t start = stream.Position();
  std::int64_t blockSize = dataSize;

  // File header, real or synthetic.
  std::uint16_t bfType = kBM;
  std::uint32_t bfSize = 0, bfOffBits = 0;
  if (params.IsResource || noFileHeader) {
    bfSize = static_cast<std::uint32_t>(stream.Size());
  } else {
    std::uint8_t fh[14];
    ReadOrZero(stream, fh, sizeof fh);
    bfType = U16(fh);
    bfSize = U32(fh + 2);
    bfOffBits = U32(fh + 10);
  }
  if (bfSize != 0 && blockSize <= 0) blockSize = bfSize;
  if (bfType != kBM) {
    aborting = true;
    return;
  }

  // Info header.
  const std::int64_t headerPos = stream.Position();
  std::uint8_t sizeBytes[4];
  ReadOrZero(stream, sizeBytes, 4);
  const std::uint32_t headerSize = U32(sizeBytes);
  stream.SetPosition(headerPos);
  params.FreeColorMap();

  std::int32_t width = 0, height = 0, bitCount = 0;
  std::uint32_t compression = kRGB;
  std::int64_t rleSize = 0;
  bool topDown = false;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::uint32_t alphaBits = 0;         // 0: the fourth byte of a 32-bit pixel
  std::vector<TRGB> colorMap;

  if (headerSize == 12) {
    std::uint8_t core[12];
    ReadOrZero(stream, core, sizeof core);
    params.BMP_Version = ioBMP_BMOS2V1;
    width = U16(core + 4);
    height = U16(core + 6);
    bitCount = U16(core + 10);
    params.SetDpiX(IEDefaultDpi().X);
    params.SetDpiY(IEDefaultDpi().Y);
    if (bitCount <= 8) {
      colorMap.resize(std::size_t{1} << bitCount);
      ReadOrZero(stream, colorMap.data(), static_cast<std::int64_t>(colorMap.size() * sizeof(TRGB)));
    }
  } else {
    std::uint8_t info[64] = {};
    const std::int64_t take = std::min<std::int64_t>(64, headerSize);
    ReadOrZero(stream, info, take);
    if (headerSize > 64) stream.Seek(static_cast<std::int64_t>(headerSize) - 64, TSeekOrigin::soCurrent);
    params.BMP_Version = headerSize == 64 ? ioBMP_BMOS2V2 : headerSize == 40 ? ioBMP_BM3 : ioBMP_BM;
    width = S32(info + 4);
    const std::int32_t biHeight = S32(info + 8);
    topDown = biHeight < 0;
    // The magnitude of INT32_MIN does not fit; such a height is absurd anyway.
    height = biHeight == INT32_MIN ? INT32_MAX : (topDown ? -biHeight : biHeight);
    bitCount = U16(info + 14);
    compression = U32(info + 16);
    rleSize = U32(info + 20);
    params.SetDpiX(BmpDpiFromPelsPerMeter(S32(info + 24), IEDefaultDpi().X));
    params.SetDpiY(BmpDpiFromPelsPerMeter(S32(info + 28), IEDefaultDpi().Y));
    // Windows headers of 52 bytes and more carry the masks themselves (red,
    // green, blue at 40, alpha at 52); the 64-byte OS/2 header's compression
    // 3 means something else. Writers that leave them zero put them after
    // the header, as a 40-byte header has them: before the palette.
    const bool windowsMasks = headerSize >= 52 && headerSize != 64;
    if (compression == kBitfields && windowsMasks) {
      for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
      if (headerSize >= 56) alphaBits = U32(info + 52);
    }
    const bool masksAfter = compression == kBitfields && masks[0] == 0 && masks[1] == 0 && masks[2] == 0;
    auto readMasks = [&] {
      std::uint8_t m[12];
      ReadOrZero(stream, m, sizeof m);
      for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
    };
    const bool masksFirst = headerSize == 40 || windowsMasks;
    if (masksAfter && masksFirst) readMasks();
    const std::int32_t count = BmpPaletteCount(U32(info + 32), bitCount);
    if (count > 0) {
      std::uint8_t quads[1024];
      ReadOrZero(stream, quads, 4 * count);
      colorMap.resize(static_cast<std::size_t>(count));
      for (std::int32_t i = 0; i < count; ++i) colorMap[i] = TRGB{quads[4 * i], quads[4 * i + 1], quads[4 * i + 2]};
    }
    if (masksAfter && !masksFirst) readMasks();
  }
  params.Width = params.OriginalWidth = width;
  params.Height = params.OriginalHeight = height;
  params.SetColorMap(colorMap);

  params.SetImageCount(1);
  if (compression == kRGB || compression == kBitfields) params.BMP_Compression = ioBMP_UNCOMPRESSED;
  if (compression == kRLE8 || compression == kRLE4) params.BMP_Compression = ioBMP_RLE;

  if (bfOffBits != 0) stream.SetPosition(start + bfOffBits);
  if (blockSize > 0) rleSize = blockSize - (stream.Position() - start);

  if (width == 0 || height == 0) headerOnly = true;

  const bool native = params.IsNativePixelFormat;
  // A 1-bit picture in black and white (either order) keeps 1 bit per
  // pixel; one in two other colours becomes colour, or its colours are lost.
  const TRGB c0 = colorMap.empty() ? TRGB{0, 0, 0} : colorMap[0];
  const TRGB c1 = colorMap.size() < 2 ? TRGB{0, 0, 0} : colorMap[1];
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  const bool whiteBlack = c0 == white && c1 == black;
  const bool twoColours = !whiteBlack && !(c0 == black && c1 == white);
  TIEPixelFormat format = ie24RGB;
  if (bitCount == 1 && !twoColours) format = ie1g;
  if ((bitCount == 4 || bitCount == 8) && native) format = ie8p;

  // The row length of the file, in 64 bits: a hostile width must not wrap it.
  std::int64_t fileRowLen = 0;
  if (!headerOnly) {
    const auto containerRow = RowLength(width, IEBitsPerPixel(format));
    const bool rowsRead = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                          bitCount == 24 || bitCount == 32;
    const auto fileRow = RowLength(width, bitCount);
    const bool rle = (bitCount == 4 && compression == kRLE4) || (bitCount == 8 && compression == kRLE8);
    TBmpLoadShape shape;
    shape.Height = height;
    shape.ContainerRowBytes = containerRow.value_or(0);
    shape.FileRowBytes = rowsRead && !rle ? fileRow.value_or(0) : 0;
    // RLE data is never held beyond what the stream still has.
    shape.RleBytes =
        rle ? std::clamp<std::int64_t>(rleSize, 0, std::max<std::int64_t>(stream.Size() - stream.Position(), 0))
            : 0;
    shape.AlphaBytes = bitCount == 32 && !skipAlpha ? static_cast<std::int64_t>(width) * height : 0;
    const auto bytes = containerRow ? BmpLoadBytes(shape) : std::nullopt;
    if (width > 0 && height > 0 &&
        (!bytes || *bytes > kMaxBmpImageBytes || (rowsRead && !fileRow))) {
      aborting = true;
      return;
    }
    if (!bitmap.Allocate(width, height, format)) {
      aborting = true;
      return;
    }
    progress.per1 = 100.0 / bitmap.Height();
    fileRowLen = fileRow ? *fileRow : 0;
  }

  TRowProgress rowProgress(progress, aborting, headerOnly ? 0 : bitmap.Height());
  const std::int32_t w = headerOnly ? 0 : bitmap.Width();
  auto setSamples = [&](std::int32_t bps, std::int32_t spp) {
    params.BitsPerSample = bps;
    params.SamplesPerPixel = spp;
  };

  switch (bitCount) {
    case 1: {
      setSamples(1, 1);
      if (headerOnly) return;
      if (compression != kRGB) {
        ClearImage(bitmap);
        return;
      }
      TRowReader reader(stream, fileRowLen * bitmap.Height());
      if (twoColours) {
        const TBmpPaletteLut lut(colorMap);
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(fileRowLen));
        UncompressedRows(bitmap, topDown, rowProgress, [&](std::int32_t row) {
          ExpandBmp1ToRGB(reader.Next(buf.data(), buf.size()), w, lut, bitmap.GetScanLine(row));
        });
        return;
      }
      const auto keep = static_cast<std::size_t>(std::min<std::int64_t>(fileRowLen, bitmap.RowLen()));
      UncompressedRows(bitmap, topDown, rowProgress, [&](std::int32_t row) {
        reader.ReadPart(bitmap.GetScanLine(row), static_cast<std::size_t>(fileRowLen), keep);
      });
      // A palette of white then black stores the picture with the opposite
      // meaning of a set bit from the container's (set = white).
      if (whiteBlack) bitmap.InvertBits();
      return;
    }
    case 4: {
      setSamples(4, 1);
      if (headerOnly) return;
      if (native) SetNativePalette(bitmap, colorMap);
      if (compression == kRGB) {
        if (native) bitmap.PaletteUsed = 16;
        const TBmpPaletteLut lut(colorMap);
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(fileRowLen));
        TRowReader reader(stream, fileRowLen * bitmap.Height());
        UncompressedRows(bitmap, topDown, rowProgress, [&](std::int32_t row) {
          const std::uint8_t* src = reader.Next(buf.data(), buf.size());
          if (native) {
            ExpandBmp4ToIndex(src, w, bitmap.GetScanLine(row));
          } else {
            ExpandBmp4ToRGB(src, w, lut, bitmap.GetScanLine(row));
          }
        });
      } else if (compression == kRLE4) {
        if (native) bitmap.PaletteUsed = 16;
        DecodeRle(stream, rleSize, true, native, topDown, bitmap, colorMap, progress, aborting);
      } else {
        ClearImage(bitmap);
      }
      return;
    }
    case 8: {
      setSamples(8, 1);
      if (headerOnly) return;
      if (native) SetNativePalette(bitmap, colorMap);
      if (compression == kRGB) {
        if (native) bitmap.PaletteUsed = 256;
        const TBmpPaletteLut lut(colorMap);
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(fileRowLen));
        TRowReader reader(stream, fileRowLen * bitmap.Height());
        const std::int32_t h = bitmap.Height();
        // The row is read before the progress step, so a cancellation still
        // consumes that row's bytes.
        for (std::int32_t y = h - 1; y >= 0; --y) {
          const std::int32_t row = topDown ? h - 1 - y : y;
          const std::uint8_t* src = reader.Next(buf.data(), buf.size());
          if (!rowProgress.Step(y)) {
            for (std::int32_t rest = y; rest >= 0; --rest) ClearRow(bitmap, topDown ? h - 1 - rest : rest);
            break;
          }
          if (native) {
            std::memcpy(bitmap.GetScanLine(row), src, static_cast<std::size_t>(w));
          } else {
            ExpandBmp8ToRGB(src, w, lut, bitmap.GetScanLine(row));
          }
        }
      } else if (compression == kRLE8) {
        if (native) bitmap.PaletteUsed = 256;
        DecodeRle(stream, rleSize, false, native, topDown, bitmap, colorMap, progress, aborting);
      } else {
        ClearImage(bitmap);
      }
      return;
    }
    case 16: {
      setSamples(5, 3);
      if (headerOnly) return;
      // Without explicit masks (compression 0, and any compression that
      // defines none) the pixels are 5-5-5.
      const TBmpBitfields bf = compression == kBitfields ? TBmpBitfields(masks[0], masks[1], masks[2])
                                                         : TBmpBitfields(0x7C00, 0x03E0, 0x001F);
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(fileRowLen));
      TRowReader reader(stream, fileRowLen * bitmap.Height());
      UncompressedRows(bitmap, topDown, rowProgress, [&](std::int32_t row) {
        ExpandBmp16ToRGB(reader.Next(buf.data(), buf.size()), w, bf, bitmap.GetScanLine(row));
      });
      return;
    }
    case 24: {
      setSamples(8, 3);
      if (headerOnly) return;
      const auto keep = static_cast<std::size_t>(std::min<std::int64_t>(fileRowLen, bitmap.RowLen()));
      TRowReader reader(stream, fileRowLen * bitmap.Height());
      UncompressedRows(bitmap, topDown, rowProgress, [&](std::int32_t row) {
        reader.ReadPart(bitmap.GetScanLine(row), static_cast<std::size_t>(fileRowLen), keep);
      });
      return;
    }
    case 32: {
      setSamples(8, 4);
      if (headerOnly) return;
      TIEMask* mask = nullptr;
      if (!skipAlpha) {
        if (!alphaMask) alphaMask = std::make_unique<TIEMask>();
        mask = alphaMask.get();
        mask->AllocateBits(w, bitmap.Height(), 8);
        mask->Fill(255);
      }
      // Masks other than blue, green, red from the low byte up (and an alpha
      // mask other than the top byte) take each channel through its mask; a
      // mask that is not one run of bits leaves the bytes as they are.
      const bool usual = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF &&
                         (alphaBits == 0 || alphaBits == 0xFF000000u);
      const bool byMasks = compression == kBitfields && !usual && BmpMaskIsContiguous(masks[0]) &&
                           BmpMaskIsContiguous(masks[1]) && BmpMaskIsContiguous(masks[2]);
      const TBmp32Masks channels(masks[0], masks[1], masks[2], BmpMaskIsContiguous(alphaBits) ? alphaBits : 0);
      bool allZero = true, allOpaque = true;
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(fileRowLen));
      TRowReader reader(stream, fileRowLen * bitmap.Height());
      UncompressedRows(bitmap, topDown, rowProgress, [&](std::int32_t row) {
        std::uint8_t* alpha = mask != nullptr ? mask->GetScanLine(row) : nullptr;
        const std::uint8_t* src = reader.Next(buf.data(), buf.size());
        if (byMasks) {
          ExpandBmp32MaskedToRGB(src, w, channels, bitmap.GetScanLine(row), alpha);
        } else {
          ExpandBmp32ToRGB(src, w, bitmap.GetScanLine(row), alpha);
        }
        if (alpha == nullptr) return;
        // What SetPixel would do for each pixel: grow the box over non-zero
        // values and keep track of full opacity.
        std::int32_t first = -1, last = -1;
        for (std::int32_t x = 0; x < w; ++x) {
          if (alpha[x] != 0) {
            if (first < 0) first = x;
            last = x;
          }
          if (alpha[x] != 255) allOpaque = false;
        }
        if (first >= 0) {
          allZero = false;
          mask->X1 = std::min(mask->X1, first);
          mask->X2 = std::max(mask->X2, last);
          mask->Y1 = std::min(mask->Y1, row);
          mask->Y2 = std::max(mask->Y2, row);
        }
      });
      if (mask != nullptr) {
        mask->Full = allOpaque;
        // All opaque or all transparent: the image counts as opaque.
        if (allOpaque || allZero) alphaMask.reset();
      }
      return;
    }
    default:
      // Allocated as 24-bit colour, but no pixel is defined by the file.
      if (!headerOnly) ClearImage(bitmap);
      return;
  }
}

}  // namespace ie
