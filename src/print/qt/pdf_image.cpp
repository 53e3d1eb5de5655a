#include "print/qt/pdf_image.h"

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

// Up to 256 colours in a small open-addressed table: one probe for almost
// every pixel, and runs of one colour cost a comparison.
class TColorSet {
 public:
  TColorSet() { fSlots.fill(kEmpty); }
  // False once a 257th colour turns up.
  bool Add(std::uint32_t c) {
    std::size_t i = (c * 2654435761u) >> 22;  // 10 bits
    while (fSlots[i] != kEmpty) {
      if (fSlots[i] == c) return true;
      i = (i + 1) & (fSlots.size() - 1);
    }
    if (fColors.size() == 256) return false;
    fSlots[i] = c;
    fColors.push_back(c);
    return true;
  }
  std::vector<std::uint32_t> fColors;

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour
  std::array<std::uint32_t, 1024> fSlots{};
};

std::uint32_t Rgb(const std::uint8_t* bgr) {
  return std::uint32_t{bgr[2]} << 16 | std::uint32_t{bgr[1]} << 8 | bgr[0];
}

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

// Black-and-white rows (1 = white, as the PDF's grey takes them) coded
// CCITT group 4; nothing when libtiff cannot.
std::optional<std::string> CcittG4(std::int64_t width, std::int64_t height,
                                   const std::vector<std::uint8_t>& packed, std::size_t rowBytes) {
  if (width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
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
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Black is 1 in the coder's input: the rows go in inverted.
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    std::vector<std::uint8_t> row(rowBytes);
    for (std::int64_t y = 0; y < height; ++y) {
      const std::uint8_t* src = packed.data() + static_cast<std::size_t>(y) * rowBytes;
      for (std::size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(~src[i]);
      if (TIFFWriteScanline(tif.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) return std::nullopt;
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


// Packs `n` samples of `bits` bits, most significant first.
void Pack(const std::uint8_t* samples, std::int64_t n, int bits, std::uint8_t* out) {
  if (bits == 8) {
    std::memcpy(out, samples, static_cast<std::size_t>(n));
    return;
  }
  const int perByte = 8 / bits;
  for (std::int64_t i = 0; i < n; i += perByte) {
    std::uint8_t b = 0;
    for (int k = 0; k < perByte; ++k)
      b = static_cast<std::uint8_t>(b << bits | (i + k < n ? samples[i + k] : 0));
    out[i / perByte] = b;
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

}  // namespace

TColorCensus CountColors(std::int64_t width, std::int64_t height, const TBgrRows& rows) {
  TColorCensus census;
  TColorSet set;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * width));
  for (std::int64_t y = 0; y < height && (census.Grey || !census.Many); ++y) {
    if ((y & 255) == 0) CheckTermination();
    rows(y, row.data());
    std::uint32_t last = 0xFFFFFFFFu;
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint8_t* p = row.data() + 3 * x;
      if (census.Grey && (p[0] != p[1] || p[1] != p[2])) census.Grey = false;
      if (census.Many) continue;
      const std::uint32_t c = Rgb(p);
      if (c == last) continue;
      last = c;
      if (!set.Add(c)) census.Many = true;
    }
  }
  if (!census.Many) census.Colors = set.fColors;
  return census;
}

TPdfImage MakePdfImage(std::int64_t width, std::int64_t height, const TBgrRows& rows) {
  TPdfImage image;
  image.Width = width;
  image.Height = height;
  const TColorCensus census = CountColors(width, height, rows);
  const bool blackWhite =
      !census.Many && std::all_of(census.Colors.begin(), census.Colors.end(),
                                  [](std::uint32_t c) { return c == 0 || c == 0xFFFFFF; });
  // Not indexed, though few colours would take fewer bits so: Ghostscript
  // (10.0) turns indexed images into other colours on the way through
  // PostScript and back to PDF, which is what a cups-pdf queue does.
  image.ColorSpace = blackWhite || census.Grey ? pcsGray : pcsRgb;
  image.BitsPerComponent = blackWhite ? 1 : 8;

  const int channels = image.ColorSpace == pcsRgb ? 3 : 1;
  const auto rowBytes = static_cast<std::size_t>((width * channels * image.BitsPerComponent + 7) / 8);
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(3 * width));
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width));
  // Row y of the image in its form, into `out` (rowBytes).
  const auto encode = [&](std::int64_t y, std::uint8_t* out) {
    rows(y, bgr.data());
    if (image.ColorSpace == pcsRgb) {
      for (std::int64_t x = 0; x < width; ++x) {
        out[3 * x] = bgr[3 * x + 2];
        out[3 * x + 1] = bgr[3 * x + 1];
        out[3 * x + 2] = bgr[3 * x];
      }
      return;
    }
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint8_t* p = bgr.data() + 3 * x;
      samples[x] = blackWhite ? static_cast<std::uint8_t>(p[0] ? 1 : 0) : p[0];
    }
    Pack(samples.data(), width, image.BitsPerComponent, out);
  };
  const TRowPlan plan = image.BitsPerComponent == 8
                            ? PlanRows(height, rowBytes, static_cast<std::size_t>(channels), encode)
                            : TRowPlan{};
  image.PngRows = plan.paeth;
  std::vector<std::uint8_t> out(rowBytes), prior(image.PngRows ? rowBytes : 0), filtered;
  // A black-and-white image is kept whole for the CCITT coder, which
  // wants it at once; it is an eighth of a byte a pixel.
  std::vector<std::uint8_t> packed;
  if (blackWhite) packed.reserve(rowBytes * static_cast<std::size_t>(height));
  TDeflate flate(plan.level);
  for (std::int64_t y = 0; y < height; ++y) {
    if ((y & 255) == 0) CheckTermination();
    encode(y, out.data());
    if (image.PngRows) {
      Paeth(out.data(), prior.data(), rowBytes, static_cast<std::size_t>(channels), filtered);
      flate.Put(filtered.data(), filtered.size());
      prior.swap(out);
    } else {
      flate.Put(out.data(), rowBytes);
    }
    if (blackWhite) packed.insert(packed.end(), out.begin(), out.end());
  }
  image.Data = flate.Finish();
  if (blackWhite) {
    std::optional<std::string> g4 = CcittG4(width, height, packed, rowBytes);
    if (g4 && g4->size() < image.Data.size()) {
      image.Data = std::move(*g4);
      image.Filter = pfCcittG4;
    }
  }
  return image;
}

}  // namespace ie
