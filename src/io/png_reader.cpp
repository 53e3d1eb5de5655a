#include "io/picture_readers.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "image/pixel_convert.h"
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
  const bool sixteen = ihdr.bit_depth == 16;
  const TIEPixelFormat format = indexed ? ie8p : grey ? ie8g : ie24RGB;

  std::unique_ptr<TIccToSrgb> toSrgb;
  spng_iccp iccp{};
  const bool hasIccp = spng_get_iccp(ctx.get(), &iccp) == 0;
  const bool greyPixels = ihdr.color_type == kGrey || ihdr.color_type == kGreyAlpha;
  // 16-bit samples go through the profile whole: cut to 8 bits first, a
  // wide gamut's colours near its edge would move by many levels.
  const bool profile16 = sixteen && !indexed && !hasTrns;
  if (hasIccp) {
    using TInput = TIccToSrgb::TInput;
    const TInput input = greyPixels ? (alpha ? TInput::GreyAsBgr : profile16 ? TInput::Grey16 : TInput::Grey)
                         : profile16 ? TInput::Rgb16
                                     : TInput::Bgr;
    std::string ignored;  // an unusable profile leaves the colours as stored
    toSrgb = TIccToSrgb::Create({reinterpret_cast<const std::uint8_t*>(iccp.profile), iccp.profile_len}, input,
                                ignored);
  }
  const bool wide = toSrgb && profile16 && !greyPixels;  // RGB words for the profile
  const bool wideGrey = toSrgb && profile16 && grey;     // grey words for the profile
  int fmt = alpha ? SPNG_FMT_RGBA8 : indexed ? SPNG_FMT_PNG : grey ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
  // Big-endian samples as stored: the high byte first.
  if ((grey && sixteen) || wide) fmt = SPNG_FMT_RAW;
  std::size_t imageBytes = 0;
  if (const int err = spng_decoded_image_size(ctx.get(), fmt, &imageBytes)) return fail(err);
  const std::size_t rowBytes = imageBytes / ihdr.height;
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;

  // Resolution, orientation and profile come before the pixels in a sane
  // file; those after them are not looked for.
  spng_phys phys{};
  double dpiX = 0, dpiY = 0;
  if (spng_get_phys(ctx.get(), &phys) == 0) {
    if (phys.unit_specifier == 1) {
      dpiX = phys.ppu_x * 0.0254;
      dpiY = phys.ppu_y * 0.0254;
    } else {
      const TDpiPair aspect = AspectOnlyDpi(phys.ppu_x, phys.ppu_y);
      dpiX = aspect.X;
      dpiY = aspect.Y;
    }
  }
  TExifFacts facts;
  spng_exif exif{};
  if (spng_get_exif(ctx.get(), &exif) == 0) {
    facts = ReadExifFacts({reinterpret_cast<const std::uint8_t*>(exif.data), exif.length});
  } else {
    // ImageMagick keeps a JPEG's EXIF in a text chunk of its own.
    std::uint32_t nText = 0;
    if (spng_get_text(ctx.get(), nullptr, &nText) == 0 && nText > 0) {
      std::vector<spng_text> texts(nText);
      if (spng_get_text(ctx.get(), texts.data(), &nText) == 0)
        for (const spng_text& t : texts) {
          const std::string_view key(t.keyword);
          if (key != "Raw profile type exif" && key != "Raw profile type APP1") continue;
          facts = ReadExifFacts(ExifFromRawProfile({t.text, t.length}));
          if (facts.Found) break;
        }
    }
  }
  // A file gamma counts only without a profile or an sRGB chunk, which
  // take precedence over it.
  std::optional<std::array<std::uint8_t, 256>> gammaTable;
  std::uint8_t intent = 0;
  double gamma = 0;
  if (!hasIccp && spng_get_srgb(ctx.get(), &intent) != 0 && spng_get_gama(ctx.get(), &gamma) == 0)
    gammaTable = SrgbTableForGamma(gamma);

  const std::int32_t w = static_cast<std::int32_t>(ihdr.width), h = static_cast<std::int32_t>(ihdr.height);
  const std::int64_t words = wide ? 3 * static_cast<std::int64_t>(w) * 2 : wideGrey ? 2 * static_cast<std::int64_t>(w) : 0;
  const std::int64_t scratch =
      (interlaced ? static_cast<std::int64_t>(imageBytes) : static_cast<std::int64_t>(rowBytes)) + words;
  const std::int64_t turn = UprightTurnBytes(w, h, format, alpha, facts.Orientation);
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
      if (toSrgb) toSrgb->Apply(&map[i].b, &map[i].b, 1);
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
  std::vector<std::uint16_t> wordRow(static_cast<std::size_t>(words / 2));
  const int channels = ihdr.color_type == kRgba ? 4 : 3;
  // One decoded row (PNG's layout) into container row y.
  auto store = [&](const std::uint8_t* src, std::int32_t y) {
    std::uint8_t* dst = bitmap.GetScanLine(y);
    if (wide) {
      // Big-endian words to this machine's, through the profile; alpha's
      // high byte.
      std::uint8_t* a = alpha ? alphaRows.Row(y) : nullptr;
      for (std::int32_t x = 0; x < w; ++x) {
        const std::uint8_t* px = src + 2 * channels * static_cast<std::size_t>(x);
        for (int c = 0; c < 3; ++c)
          wordRow[3 * static_cast<std::size_t>(x) + c] = static_cast<std::uint16_t>(px[2 * c] << 8 | px[2 * c + 1]);
        if (a != nullptr) a[x] = channels == 4 ? px[6] : 255;
      }
      dst = bitmap.GetScanLine(y);
      toSrgb->Apply(reinterpret_cast<const std::uint8_t*>(wordRow.data()), dst, w);
      if (a != nullptr) alphaRows.Written(a, w);
      return;
    }
    if (alpha) {
      std::uint8_t* a = alphaRows.Row(y);
      SplitAlpha(src, w, true, dst, a);
      alphaRows.Written(a, w);
      dst = bitmap.GetScanLine(y);
    } else if (indexed) {
      UnpackIndices(src, w, ihdr.bit_depth, dst);
      return;
    } else if (grey) {
      if (wideGrey) {
        for (std::int32_t x = 0; x < w; ++x) wordRow[x] = static_cast<std::uint16_t>(src[2 * x] << 8 | src[2 * x + 1]);
        toSrgb->Apply(reinterpret_cast<const std::uint8_t*>(wordRow.data()), dst, w);
        return;
      }
      if (sixteen) {
        for (std::int32_t x = 0; x < w; ++x) dst[x] = src[2 * x];
      } else {
        std::memcpy(dst, src, static_cast<std::size_t>(w));
      }
      if (toSrgb) toSrgb->Apply(dst, dst, w);
      if (gammaTable) ApplyTable(*gammaTable, dst, static_cast<std::size_t>(w));
      return;
    } else {
      SwapRedBlue(src, dst, w);
    }
    if (toSrgb) toSrgb->Apply(dst, dst, w);
    if (gammaTable) ApplyTable(*gammaTable, dst, 3 * static_cast<std::size_t>(w));
  };

  // A tRNS key becomes alpha in the 8-bit formats; raw samples have none.
  const int trnsFlag = alpha && fmt != SPNG_FMT_RAW ? SPNG_DECODE_TRNS : 0;
  TRowsProgress rows(progress, h);
  int status = 0;
  if (interlaced) {
    TBigBuffer image(imageBytes);  // the whole picture: large pages
    status = spng_decode_image(ctx.get(), image.data(), image.size(), fmt, trnsFlag);
    if (status == 0)
      for (std::int32_t y = 0; y < h && rows.Row(y); ++y) store(image.data() + rowBytes * static_cast<std::size_t>(y), y);
  } else {
    std::vector<std::uint8_t> row(rowBytes);
    status = spng_decode_image(ctx.get(), nullptr, 0, fmt, SPNG_DECODE_PROGRESSIVE | trnsFlag);
    for (std::int32_t y = 0; status == 0 && y < h && rows.Row(y); ++y) {
      status = spng_decode_row(ctx.get(), row.data(), row.size());
      if (status == 0 || status == SPNG_EOI) store(row.data(), y);
      if (status == SPNG_EOI) status = y + 1 == h ? 0 : SPNG_EOI;
    }
  }
  if (status != 0) return fail(status);
  if (alpha) alphaRows.Finish();
  if (TurnUpright(bitmap, params, facts.Orientation, progress)) params.EXIF_DateTimeOriginal = facts.DateTaken;
}

}  // namespace ie
