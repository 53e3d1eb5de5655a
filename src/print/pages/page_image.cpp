#include "print/pages/page_image.h"

#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/termination.h"
#include "print/printer.h"

namespace ie {

namespace {

// Deflates what it is given into a string, at zlib's usual level.
class TDeflate {
 public:
  explicit TDeflate(int level = Z_DEFAULT_COMPRESSION) {
    if (deflateInit(&fZ, level) != Z_OK) throw EPrinter("Cannot compress the page.");
  }
  ~TDeflate() { deflateEnd(&fZ); }
  TDeflate(const TDeflate&) = delete;
  TDeflate& operator=(const TDeflate&) = delete;
  void Put(const std::uint8_t* data, std::size_t n) { Run(data, n, Z_NO_FLUSH); }
  std::string Finish() {
    Run(nullptr, 0, Z_FINISH);
    return std::move(fOut);
  }

 private:
  void Run(const std::uint8_t* data, std::size_t n, int flush) {
    fZ.next_in = const_cast<Bytef*>(data);
    fZ.avail_in = static_cast<uInt>(n);
    int rc;
    do {
      std::uint8_t buffer[65536];
      fZ.next_out = buffer;
      fZ.avail_out = sizeof buffer;
      rc = deflate(&fZ, flush);
      if (rc == Z_STREAM_ERROR) throw EPrinter("Cannot compress the page.");
      fOut.append(reinterpret_cast<const char*>(buffer), sizeof buffer - fZ.avail_out);
    } while (fZ.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  }
  z_stream fZ{};
  std::string fOut;
};

// A TIFF file in memory, for libtiff's CCITT coder.
struct TMemTiff {
  std::string data;
  std::size_t pos = 0;
};

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t n) {
  auto& m = *static_cast<TMemTiff*>(h);
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), m.data.size() - std::min(m.pos, m.data.size()));
  if (k) std::memcpy(buf, m.data.data() + m.pos, k);
  m.pos += k;
  return static_cast<tsize_t>(k);
}
tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t n) {
  auto& m = *static_cast<TMemTiff*>(h);
  const auto k = static_cast<std::size_t>(n);
  if (m.data.size() < m.pos + k) m.data.resize(m.pos + k);
  std::memcpy(m.data.data() + m.pos, buf, k);
  m.pos += k;
  return n;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto& m = *static_cast<TMemTiff*>(h);
  const auto base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? m.data.size() : 0;
  m.pos = static_cast<std::size_t>(base + off);
  return m.pos;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TMemTiff*>(h)->data.size(); }
int MemMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void MemUnmap(thandle_t, tdata_t, toff_t) {}

struct TTiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TTiff = std::unique_ptr<TIFF, TTiffClose>;

void QuietTiff(const char*, const char*, va_list) {}

// Rows of `samples` samples of `bits` a pixel coded by libtiff's
// `compression` as one strip: CCITT G4 for black-and-white rows (1 =
// white, as the PDF's grey takes them), LZW (which PDF and PostScript read
// as TIFF writes it). `row` gives row y in its form (rowBytes). Nothing when
// libtiff cannot.
std::optional<std::string> TiffStrip(std::int64_t width, std::int64_t height, int samples, int bits, int compression,
                                     std::size_t rowBytes, const std::function<void(std::int64_t, std::uint8_t*)>& row) {
  if (width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
  const bool g4 = compression == COMPRESSION_CCITTFAX4;
  const TIFFErrorHandler oldError = TIFFSetErrorHandler(QuietTiff);
  const TIFFErrorHandler oldWarning = TIFFSetWarningHandler(QuietTiff);
  struct TRestore {
    TIFFErrorHandler e, w;
    ~TRestore() {
      TIFFSetErrorHandler(e);
      TIFFSetWarningHandler(w);
    }
  } restore{oldError, oldWarning};
  TMemTiff mem;
  {
    TTiff tif(TIFFClientOpen("g4", "w", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap));
    if (!tif) return std::nullopt;
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, compression);
    // Black is 1 in the CCITT coder's input: those rows go in inverted.
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
                 g4 ? PHOTOMETRIC_MINISWHITE : samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    std::vector<std::uint8_t> line(rowBytes);
    for (std::int64_t y = 0; y < height; ++y) {
      if ((y & 255) == 0) CheckTermination();
      row(y, line.data());
      if (g4)
        for (std::uint8_t& b : line) b = static_cast<std::uint8_t>(~b);
      if (TIFFWriteScanline(tif.get(), line.data(), static_cast<std::uint32_t>(y), 0) < 0) return std::nullopt;
    }
    if (!TIFFWriteDirectory(tif.get())) return std::nullopt;
  }
  mem.pos = 0;
  TTiff tif(TIFFClientOpen("g4", "r", &mem, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap));
  if (!tif || TIFFNumberOfStrips(tif.get()) != 1) return std::nullopt;
  const tmsize_t size = TIFFRawStripSize(tif.get(), 0);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  if (TIFFReadRawStrip(tif.get(), 0, out.data(), size) != size) return std::nullopt;
  return out;
}


// Black-and-white pixels as 1-bit samples, most significant first (1 =
// white, as the PDF's grey takes them).
void PackBlackWhite(const std::uint8_t* bgr, std::int64_t n, std::uint8_t* out) {
  for (std::int64_t i = 0; i < n; i += 8) {
    std::uint8_t b = 0;
    for (std::int64_t k = i; k < i + 8; ++k) b = static_cast<std::uint8_t>(b << 1 | (k < n && bgr[3 * k] != 0));
    out[i / 8] = b;
  }
}

// The row through PNG's Paeth filter, tagged with its type (4): `prior` is
// the row above (zeros for the first), `bpp` the bytes a pixel.
void Paeth(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp,
           std::vector<std::uint8_t>& out) {
  out.resize(n + 1);
  out[0] = 4;
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    out[i + 1] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// Whether rows of 8-bit samples compress better through the Paeth filter
// (photographs: their samples change smoothly) than as they are (drawings
// and screens: runs of one colour), and at which level, judged on a few
// rows across the image. `encode` gives a row's samples.
struct TRowPlan {
  bool paeth = false;
  int level = Z_DEFAULT_COMPRESSION;
};

TRowPlan PlanRows(std::int64_t height, std::size_t rowBytes, std::size_t bpp,
                  const std::function<void(std::int64_t, std::uint8_t*)>& encode) {
  constexpr std::int64_t kSamples = 24;
  TDeflate plain(1), filtered(1);
  std::vector<std::uint8_t> row(rowBytes), prior(rowBytes), out;
  std::int64_t raw = 0;
  for (std::int64_t i = 0; i < std::min(kSamples, height); ++i) {
    const std::int64_t y = i * height / std::min(kSamples, height);
    std::fill(prior.begin(), prior.end(), 0);
    if (y > 0) encode(y - 1, prior.data());
    encode(y, row.data());
    plain.Put(row.data(), rowBytes);
    Paeth(row.data(), prior.data(), rowBytes, bpp, out);
    filtered.Put(out.data(), out.size());
    raw += static_cast<std::int64_t>(rowBytes);
  }
  const auto plainBytes = static_cast<std::int64_t>(plain.Finish().size());
  const auto filteredBytes = static_cast<std::int64_t>(filtered.Finish().size());
  TRowPlan plan;
  plan.paeth = filteredBytes < plainBytes * 9 / 10;
  // zlib's usual level is slow on what hardly compresses (the filtered
  // grain of a photograph) for little gain there: its fastest then.
  if (plan.paeth && filteredBytes * 5 > raw) plan.level = 1;
  return plan;
}

// The form the pixels need: 0 black and white, 1 grey, 2 colour. One pass,
// ended by the first colour.
int PixelKind(std::int64_t width, std::int64_t height, const TBgrRows& rows) {
  int kind = 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * width));
  for (std::int64_t y = 0; y < height && kind < 2; ++y) {
    if ((y & 255) == 0) CheckTermination();
    rows(y, row.data());
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint8_t* p = row.data() + 3 * x;
      if (p[0] != p[1] || p[1] != p[2]) {
        kind = 2;
        break;
      }
      if (p[0] != 0 && p[0] != 255) kind = 1;
    }
  }
  return kind;
}

}  // namespace

TPageImageKey PageImageKey(const TPageImage& image) {
  std::uint64_t fnv = 0xCBF29CE484222325ull;
  for (const char c : image.Data) fnv = (fnv ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return TPageImageKey{image.Width, image.Height, static_cast<int>(image.ColorSpace), image.BitsPerComponent,
                       static_cast<int>(image.Filter), image.PngRows, image.YCbCr, image.Data.size(), fnv,
                       std::hash<std::string>{}(image.Data)};
}

std::string DecodeFilterName(const TPageImage& image) {
  switch (image.Filter) {
    case pfFlate: return "/FlateDecode";
    case pfLzw: return "/LZWDecode";
    case pfDct: return "/DCTDecode";
    case pfCcittG4: return "/CCITTFaxDecode";
  }
  return {};
}

std::string DecodeParameters(const TPageImage& image) {
  const bool rgb = image.ColorSpace == pcsRgb;
  switch (image.Filter) {
    case pfFlate:
      if (!image.PngRows) return {};
      return "<< /Predictor 15 /Colors " + std::to_string(rgb ? 3 : 1) + " /BitsPerComponent 8 /Columns " +
             std::to_string(image.Width) + " >>";
    case pfLzw:
      return {};
    case pfDct:
      // Said outright: readers guess from markers, and not all alike.
      return rgb ? std::string("<< /ColorTransform ") + (image.YCbCr ? "1" : "0") + " >>" : std::string();
    case pfCcittG4:
      return "<< /K -1 /Columns " + std::to_string(image.Width) + " /Rows " + std::to_string(image.Height) + " >>";
  }
  return {};
}

TPageImage MakePageImage(std::int64_t width, std::int64_t height, const TBgrRows& rows, TPageFilter filter) {
  const bool flate = filter != pfLzw;
  TPageImage image;
  image.Width = width;
  image.Height = height;
  const int kind = PixelKind(width, height, rows);
  const bool blackWhite = kind == 0;
  // Not indexed, though few colours would take fewer bits so: Ghostscript
  // (10.0) turns indexed images into other colours on the way through
  // PostScript and back to PDF, which is what a cups-pdf queue does.
  image.ColorSpace = kind < 2 ? pcsGray : pcsRgb;
  image.BitsPerComponent = blackWhite ? 1 : 8;

  const int channels = image.ColorSpace == pcsRgb ? 3 : 1;
  const auto rowBytes = static_cast<std::size_t>((width * channels * image.BitsPerComponent + 7) / 8);
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(3 * width));
  // Row y of the image in its form, into `out` (rowBytes).
  const auto encode = [&](std::int64_t y, std::uint8_t* out) {
    rows(y, bgr.data());
    if (blackWhite) return PackBlackWhite(bgr.data(), width, out);
    for (std::int64_t x = 0; x < width; ++x) {
      if (image.ColorSpace == pcsGray) {
        out[x] = bgr[3 * x];
        continue;
      }
      out[3 * x] = bgr[3 * x + 2];
      out[3 * x + 1] = bgr[3 * x + 1];
      out[3 * x + 2] = bgr[3 * x];
    }
  };
  const TRowPlan plan = flate && image.BitsPerComponent == 8
                            ? PlanRows(height, rowBytes, static_cast<std::size_t>(channels), encode)
                            : TRowPlan{};
  image.PngRows = plan.paeth;
  if (flate) {
    std::vector<std::uint8_t> out(rowBytes), prior(image.PngRows ? rowBytes : 0), filtered;
    TDeflate deflate(plan.level);
    for (std::int64_t y = 0; y < height; ++y) {
      if ((y & 255) == 0) CheckTermination();
      encode(y, out.data());
      if (image.PngRows) {
        Paeth(out.data(), prior.data(), rowBytes, static_cast<std::size_t>(channels), filtered);
        deflate.Put(filtered.data(), filtered.size());
        prior.swap(out);
      } else {
        deflate.Put(out.data(), rowBytes);
      }
    }
    image.Data = deflate.Finish();
    image.Filter = pfFlate;
  } else {
    std::optional<std::string> lzw =
        TiffStrip(width, height, channels, image.BitsPerComponent, COMPRESSION_LZW, rowBytes, encode);
    if (!lzw) throw EPrinter("Cannot compress the page.");
    image.Data = std::move(*lzw);
    image.Filter = pfLzw;
  }
  if (blackWhite) {
    std::optional<std::string> g4 = TiffStrip(width, height, 1, 1, COMPRESSION_CCITTFAX4, rowBytes, encode);
    if (g4 && g4->size() < image.Data.size()) {
      image.Data = std::move(*g4);
      image.Filter = pfCcittG4;
    }
  }
  return image;
}

}  // namespace ie
