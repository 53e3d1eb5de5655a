#include "io/picture_readers.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "image/pixel_convert.h"
#include "io/bmp_decoder.h"
#include "io/exif.h"
#include "io/icc_to_srgb.h"
#include "io/picture_load.h"
#include "io/progress.h"
#include "platform/checked.h"
#include "platform/stream.h"

namespace ie {

namespace {

struct TSpngFree {
  void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

int ReadFromStream(spng_ctx*, void* user, void* dst, std::size_t length) {
  try {
    return static_cast<TBufferedReader*>(user)->Read(dst, length) == length ? 0 : SPNG_IO_EOF;
  } catch (const std::exception&) {
    return SPNG_IO_ERROR;
  }
}

constexpr std::uint8_t kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6;

// Palette indices of `bits` bits, most significant first, one byte each.
void UnpackIndices(const std::uint8_t* src, std::int32_t width, int bits, std::uint8_t* dst) {
  if (bits == 8) {
    std::memcpy(dst, src, static_cast<std::size_t>(width));
    return;
  }
  const int perByte = 8 / bits;
  const std::uint8_t mask = static_cast<std::uint8_t>((1 << bits) - 1);
  for (std::int32_t x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    dst[x] = (src[x / perByte] >> shift) & mask;
  }
}

// A file gamma (gAMA: stored = linear ^ gamma) as a table from stored
// values to sRGB's; none within 5% of 1/2.2, which writers use to mean sRGB.
std::optional<std::array<std::uint8_t, 256>> SrgbTableForGamma(double gamma) {
  if (!(gamma > 0) || std::abs(gamma * 2.2 - 1) <= 0.05) return std::nullopt;
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const double linear = std::pow(v / 255.0, 1 / gamma);
    table[static_cast<std::size_t>(v)] =
        static_cast<std::uint8_t>(std::lround(std::clamp(SrgbFromLinear(linear), 0.0, 1.0) * 255));
  }
  return table;
}

void ApplyTable(const std::array<std::uint8_t, 256>& table, std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = table[p[i]];
}

}  // namespace

void ReadPngStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                   bool) {
  // Every chunk's CRC is checked, the pixel data's included, so the zlib
  // stream's own checksum over the same bytes adds nothing but time (a
  // tenth of the load).
  std::unique_ptr<spng_ctx, TSpngFree> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!ctx) return FailLoad(progress, "not enough memory");
  auto fail = [&](int err) { FailLoad(progress, std::string("PNG: ") + spng_strerror(err)); };
  TBufferedReader reader(stream);
  spng_set_png_stream(ctx.get(), &ReadFromStream, &reader);
  // Chunks other than the pixels are held in memory: bound them.
  spng_set_chunk_limits(ctx.get(), 64 << 20, 64 << 20);
  spng_ihdr ihdr{};
  if (const int err = spng_get_ihdr(ctx.get(), &ihdr)) return fail(err);

  spng_trns trns{};
  const bool hasTrns = spng_get_trns(ctx.get(), &trns) == 0;
  const bool alpha = hasTrns || ihdr.color_type == kGreyAlpha || ihdr.color_type == kRgba;
  const bool indexed = ihdr.color_type == kIndexed && !alpha;
  const bool grey = ihdr.color_type == kGrey && !alpha;
  const TIEPixelFormat format = indexed ? ie8p : grey ? ie8g : ie24RGB;
  int fmt = alpha ? SPNG_FMT_RGBA8 : indexed ? SPNG_FMT_PNG : grey ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
  if (grey && ihdr.bit_depth == 16) fmt = SPNG_FMT_PNG;  // big-endian: the high byte first
  std::size_t imageBytes = 0;
  if (const int err = spng_decoded_image_size(ctx.get(), fmt, &imageBytes)) return fail(err);
  const std::size_t rowBytes = imageBytes / ihdr.height;
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;

  // Resolution, orientation and profile come before the pixels in a sane
  // file; those after them are not looked for.
  spng_phys phys{};
  std::int32_t dpiX = 0, dpiY = 0;
  if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1) {
    dpiX = BmpDpiFromPelsPerMeter(static_cast<std::int32_t>(std::min<std::uint32_t>(phys.ppu_x, INT32_MAX)), 0);
    dpiY = BmpDpiFromPelsPerMeter(static_cast<std::int32_t>(std::min<std::uint32_t>(phys.ppu_y, INT32_MAX)), 0);
  }
  std::int32_t orientation = 1;
  spng_exif exif{};
  if (spng_get_exif(ctx.get(), &exif) == 0)
    orientation = ReadExifFacts({reinterpret_cast<const std::uint8_t*>(exif.data), exif.length}).Orientation;
  std::unique_ptr<TIccToSrgb> toSrgb;
  spng_iccp iccp{};
  const bool hasIccp = spng_get_iccp(ctx.get(), &iccp) == 0;
  if (format == ie24RGB && hasIccp) {
    std::string ignored;  // an unusable profile leaves the colours as stored
    toSrgb = TIccToSrgb::Create({reinterpret_cast<const std::uint8_t*>(iccp.profile), iccp.profile_len},
                                TIccToSrgb::TInput::Bgr, ignored);
  }
  // A file gamma counts only without a profile or an sRGB chunk, which
  // take precedence over it.
  std::optional<std::array<std::uint8_t, 256>> gammaTable;
  std::uint8_t intent = 0;
  double gamma = 0;
  if (!hasIccp && spng_get_srgb(ctx.get(), &intent) != 0 && spng_get_gama(ctx.get(), &gamma) == 0)
    gammaTable = SrgbTableForGamma(gamma);

  const std::int32_t w = static_cast<std::int32_t>(ihdr.width), h = static_cast<std::int32_t>(ihdr.height);
  const std::int64_t scratch = interlaced ? static_cast<std::int64_t>(imageBytes) : static_cast<std::int64_t>(rowBytes);
  const std::int64_t turn = UprightTurnBytes(w, h, format, alpha, orientation);
  if (!AllocatePicture(bitmap, ihdr.width, ihdr.height, format, alpha, CheckedAdd(scratch, turn).value_or(INT64_MAX),
                       progress))
    return;
  const std::int32_t samples = ihdr.color_type == kRgb ? 3 : ihdr.color_type == kRgba ? 4
                               : ihdr.color_type == kGreyAlpha ? 2 : 1;
  SetPictureParams(params, w, h, ihdr.bit_depth, samples, dpiX, dpiY);

  if (indexed) {
    spng_plte plte{};
    if (const int err = spng_get_plte(ctx.get(), &plte)) return fail(err);
    std::vector<TRGB> map(plte.n_entries);
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
      map[i] = TRGB{plte.entries[i].blue, plte.entries[i].green, plte.entries[i].red};
      if (gammaTable) {
        const auto& t = *gammaTable;
        map[i] = TRGB{t[map[i].b], t[map[i].g], t[map[i].r]};
      }
      bitmap.SetPalette(static_cast<std::int32_t>(i), map[i]);
    }
    for (std::int32_t i = static_cast<std::int32_t>(plte.n_entries); i < bitmap.PaletteLength(); ++i)
      bitmap.SetPalette(i, TRGB{0, 0, 0});
    bitmap.PaletteUsed = static_cast<std::int32_t>(plte.n_entries);
    bitmap.SyncPlatformPalette();
    params.SetColorMap(std::move(map));
  }

  TAlphaRows alphaRows(bitmap);
  // One decoded row (PNG's layout) into container row y.
  auto store = [&](const std::uint8_t* src, std::int32_t y) {
    std::uint8_t* dst = bitmap.GetScanLine(y);
    if (alpha) {
      std::uint8_t* a = alphaRows.Row(y);
      SplitAlpha(src, w, true, dst, a);
      alphaRows.Written(a, w);
      dst = bitmap.GetScanLine(y);
    } else if (indexed) {
      UnpackIndices(src, w, ihdr.bit_depth, dst);
      return;
    } else if (grey) {
      if (ihdr.bit_depth == 16) {
        for (std::int32_t x = 0; x < w; ++x) dst[x] = src[2 * x];
      } else {
        std::memcpy(dst, src, static_cast<std::size_t>(w));
      }
      if (gammaTable) ApplyTable(*gammaTable, dst, static_cast<std::size_t>(w));
      return;
    } else {
      SwapRedBlue(src, dst, w);
    }
    if (toSrgb) toSrgb->Apply(dst, dst, w);
    if (gammaTable) ApplyTable(*gammaTable, dst, 3 * static_cast<std::size_t>(w));
  };

  TRowsProgress rows(progress, h);
  int status = 0;
  if (interlaced) {
    TBigBuffer image(imageBytes);  // the whole picture: large pages
    status = spng_decode_image(ctx.get(), image.data(), image.size(), fmt, alpha ? SPNG_DECODE_TRNS : 0);
    if (status == 0)
      for (std::int32_t y = 0; y < h && rows.Row(y); ++y) store(image.data() + rowBytes * static_cast<std::size_t>(y), y);
  } else {
    std::vector<std::uint8_t> row(rowBytes);
    status = spng_decode_image(ctx.get(), nullptr, 0, fmt, SPNG_DECODE_PROGRESSIVE | (alpha ? SPNG_DECODE_TRNS : 0));
    for (std::int32_t y = 0; status == 0 && y < h && rows.Row(y); ++y) {
      status = spng_decode_row(ctx.get(), row.data(), row.size());
      if (status == 0 || status == SPNG_EOI) store(row.data(), y);
      if (status == SPNG_EOI) status = y + 1 == h ? 0 : SPNG_EOI;
    }
  }
  if (status != 0) return fail(status);
  if (alpha) alphaRows.Finish();
  TurnUpright(bitmap, params, orientation, progress);
}

}  // namespace ie
