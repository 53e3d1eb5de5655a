/*
 * Reads the first directory of a TIFF from a TStream through libtiff's client I/O, whose callbacks
 * make offsets relative to where the TIFF starts in the stream and keep libtiff's first error for
 * the reason. ReadTiffStream gathers the tags into TTiffInfo, and PathOf chooses either a direct
 * strip path or libtiff's whole-picture RGBA reader. The container is allocated, with room for
 * that path's scratch and the upright turn, before any pixels are read. On the strip paths each
 * strip is decoded into one shared buffer and each row is converted into 1-bit, grey, palette or
 * BGR rows, with alpha through TAlphaRows and an embedded profile applied when it is usable. Both
 * paths finish the alpha (when there is any) and then turn the picture upright by the orientation
 * tag.
 */
#include "io/picture_readers.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "io/exif.h"
#include "io/icc_to_srgb.h"
#include "io/picture_load.h"
#include "io/progress.h"
#include "platform/checked.h"
#include "platform/stream.h"

namespace ie {

namespace {

// The handle that libtiff hands to every callback below. error keeps only the first message,
// because OnError writes it only while it is empty.
struct TTiffClient {
  TStream* stream;
  std::int64_t start;  // where the TIFF data begins in the stream
  std::string error;   // libtiff's first error
};

// Loops because the stream may return fewer bytes than asked. At the end of the stream it returns
// the short count, and an exception becomes -1.
tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t size) {
  auto* c = static_cast<TTiffClient*>(h);
  try {
    std::int64_t got = 0;
    auto* p = static_cast<std::uint8_t*>(buf);
    while (got < size) {
      const std::int64_t n = c->stream->Read(p + got, size - got);
      if (n <= 0) break;
      got += n;
    }
    return static_cast<tmsize_t>(got);
  } catch (const std::exception&) {
    return -1;
  }
}

// The file is opened read-only ("r"), so any write fails.
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

// libtiff's offsets count from the TIFF's start, so only SEEK_SET adds start, and the result is
// taken back to that base. With start 100, SEEK_SET 8 moves the stream to 108 and returns 8.
// SEEK_END offsets stay relative to the stream's end.
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  auto* c = static_cast<TTiffClient*>(h);
  try {
    std::int64_t pos = static_cast<std::int64_t>(off);
    if (whence == SEEK_SET) pos += c->start;
    const TSeekOrigin o = whence == SEEK_CUR ? TSeekOrigin::soCurrent
                          : whence == SEEK_END ? TSeekOrigin::soEnd
                                               : TSeekOrigin::soBeginning;
    return static_cast<toff_t>(c->stream->Seek(pos, o) - c->start);
  } catch (const std::exception&) {
    return static_cast<toff_t>(-1);
  }
}

// The stream belongs to the caller, so closing does nothing to it.
int CloseProc(thandle_t) { return 0; }

// Counts the bytes from the TIFF's start to the stream's end, and gives 0 if the stream ends
// before start.
toff_t SizeProc(thandle_t h) {
  auto* c = static_cast<TTiffClient*>(h);
  try {
    return static_cast<toff_t>(std::max<std::int64_t>(c->stream->Size() - c->start, 0));
  } catch (const std::exception&) {
    return 0;
  }
}

// Returning 0 refuses memory mapping; the "m" in the open mode already asks libtiff not to map.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// The message is formatted into 512 bytes, so longer text is cut. The module name, when there is
// one, comes first, as in "module: text".
int OnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* c = static_cast<TTiffClient*>(user);
  if (c != nullptr && c->error.empty()) {
    char buf[512];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    c->error = (module != nullptr && *module != 0 ? std::string(module) + ": " : std::string()) + buf;
  }
  return 1;  // handled: nothing reaches libtiff's own printing
}

// Warnings are accepted and dropped.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages libtiff gives before a handle exists go through its process-wide
// handlers: silence those too.
void QuietGlobalHandlers() {
  // The handlers are process-wide, so they are replaced only once, even when several loads start
  // together.
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct TTiffClose {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

// The defaults apply only where a tag is read with TIFFGetField and is absent. extra is the count
// of extra samples.
struct TTiffInfo {
  std::uint32_t w = 0, h = 0;
  std::uint16_t spp = 1, bps = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
  std::uint16_t orientation = ORIENTATION_TOPLEFT, sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
  bool associatedAlpha = false;
  std::uint16_t extra = 0;
};

// How the strips of a layout map to the container, or none: kNone leaves
// the picture to libtiff's RGBA reader.
enum class TPath { kNone, kBits, kGrey, kPalette, kRgb, kCmyk };

// Tiles, separate planes and non-integer samples always go to the RGBA reader. 8-bit MINISWHITE
// grey also ends at kNone, because kGrey takes only MINISBLACK. RGB with 4 samples needs exactly
// one extra sample.
TPath PathOf(const TTiffInfo& t, bool tiled) {
  if (tiled || t.planar != PLANARCONFIG_CONTIG || t.sampleFormat != SAMPLEFORMAT_UINT) return TPath::kNone;
  const bool grey = t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_MINISWHITE;
  if (grey && t.bps == 1 && t.spp == 1) return TPath::kBits;
  if (t.photometric == PHOTOMETRIC_MINISBLACK && (t.bps == 8 || t.bps == 16) && t.spp == 1) return TPath::kGrey;
  if (t.photometric == PHOTOMETRIC_PALETTE && t.spp == 1 && (t.bps == 1 || t.bps == 2 || t.bps == 4 || t.bps == 8))
    return TPath::kPalette;
  if (t.photometric == PHOTOMETRIC_RGB && (t.bps == 8 || t.bps == 16) && (t.spp == 3 || (t.spp == 4 && t.extra == 1)))
    return TPath::kRgb;
  // Ink as stored, so that an embedded CMYK profile can be applied to it.
  if (t.photometric == PHOTOMETRIC_SEPARATED && t.inkSet == INKSET_CMYK && t.bps == 8 &&
      ((t.spp == 4 && t.extra == 0) || (t.spp == 5 && t.extra == 1)))
    return TPath::kCmyk;
  return TPath::kNone;
}

// 16-bit samples are in host order once libtiff has decoded them; the high byte is kept, so 0x1234
// becomes 0x12.
std::uint8_t Sample(const std::uint8_t* row, std::int64_t i, bool sixteen) {
  if (!sixteen) return row[i];
  std::uint16_t v;
  std::memcpy(&v, row + 2 * i, 2);
  return static_cast<std::uint8_t>(v >> 8);
}

// The whole 16-bit sample, for the profile's 16-bit input.
std::uint16_t Word(const std::uint8_t* row, std::int64_t i) {
  std::uint16_t v;
  std::memcpy(&v, row + 2 * i, 2);
  return v;
}

// A colour stored premultiplied by its alpha, straight again.
template <typename T>
T Straight(T c, T a, T full) {
  // With c=64 and a=128 at full 255, the result is 64*255/128 = 127. Zero alpha leaves the colour
  // as is, and min() caps a colour stored above its alpha.
  if (a == 0 || a == full) return c;
  return static_cast<T>(std::min<std::uint32_t>(full, std::uint32_t{c} * full / a));
}

}  // namespace

void ReadTiffStream(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
                    bool) {
  // This runs before the open, since libtiff can report through the global handlers before the
  // handle exists.
  QuietGlobalHandlers();
  // The TIFF is taken to begin at the stream's current position.
  TTiffClient client{&stream, stream.Position(), {}};
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> opts(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!opts) return FailLoad(progress, "not enough memory");
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), &OnError, &client);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), &OnWarning, &client);
  // libtiff's own buffers (strips, tiles, tables) stay within the load limit.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), 1 << 30);
  // The error libtiff gave, when there is one, replaces the generic text.
  auto fail = [&](const char* what) {
    FailLoad(progress, "TIFF: " + (client.error.empty() ? std::string(what) : client.error));
  };
  std::unique_ptr<TIFF, TTiffClose> tif(TIFFClientOpenExt("stream", "rm", &client, ReadProc, WriteProc, SeekProc,
                                                          CloseProc, SizeProc, MapProc, UnmapProc, opts.get()));
  if (!tif) return fail("not a TIFF file");
  TIFF* t = tif.get();

  TTiffInfo info;
  // If these tags are missing, the width and height stay 0.
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &info.w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &info.h);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &info.spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &info.bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &info.planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &info.orientation);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &info.sampleFormat);
  TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &info.inkSet);
  // Without a photometric tag, 3 or more samples are read as RGB and fewer as grey.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &info.photometric))
    info.photometric = info.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  std::uint16_t* extraTypes = nullptr;
  std::vector<std::uint16_t> extraKinds;
  if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &info.extra, &extraTypes) && info.extra > 0 && extraTypes != nullptr) {
    info.associatedAlpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    extraKinds.assign(extraTypes, extraTypes + info.extra);
  }

  float xres = 0, yres = 0;
  std::uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  const double dpiX = TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) ? DpiFromResolution(xres, unit) : 0;
  const double dpiY = TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres) ? DpiFromResolution(yres, unit) : 0;

  const TPath path = PathOf(info, TIFFIsTiled(t) != 0);
  // CMYK's fourth sample is ink, not alpha.
  const bool alpha =
      path == TPath::kNone
          ? info.extra > 0 || info.spp == 2 || (info.spp == 4 && info.photometric != PHOTOMETRIC_SEPARATED)
          : (path == TPath::kRgb && info.spp == 4) || (path == TPath::kCmyk && info.spp == 5);
  const TIEPixelFormat format = path == TPath::kBits      ? ie1g
                                : path == TPath::kGrey    ? ie8g
                                : path == TPath::kPalette ? ie8p
                                                          : ie24RGB;
  const std::int64_t w = info.w, h = info.h;
  const bool sixteen = info.bps == 16;
  // The RGBA reader needs the whole picture as 32-bit pixels beside ours;
  // the declared size can be far beyond what 64 bits hold.
  const auto area = CheckedMul<std::int64_t>(w, h);
  // An overflow in either product leaves no value, and the scratch need then becomes INT64_MAX.
  const auto rasterBytes = area ? CheckedMul<std::int64_t>(*area, 4) : std::nullopt;
  // On the direct paths, this is room for the 16-bit RGB words or the CMYK ink row, both on top of
  // one strip.
  const std::int64_t rowWords = path == TPath::kRgb && sixteen ? 6 * w : path == TPath::kCmyk ? 4 * w : 0;
  const std::int64_t scratch = path == TPath::kNone ? rasterBytes.value_or(INT64_MAX)
                                                    : static_cast<std::int64_t>(TIFFStripSize(t)) + rowWords;
  const std::int64_t turn = UprightTurnBytes(w, h, format, alpha, info.orientation);
  // On failure AllocatePicture handles the report itself, and the load returns here.
  if (!AllocatePicture(bitmap, w, h, format, alpha, CheckedAdd(scratch, turn).value_or(INT64_MAX), progress)) return;
  SetPictureParams(params, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), info.bps, info.spp, dpiX,
                   dpiY);
  // This counts every directory, although only the first one is read.
  params.TIFF_ImageCount = TIFFNumberOfDirectories(t);

  std::unique_ptr<TIccToSrgb> toSrgb;
  std::uint32_t iccLen = 0;
  void* icc = nullptr;
  // Profiles are looked for only when the output is colour or 8- or 16-bit grey; 1-bit and palette
  // pictures keep their stored values.
  if ((format == ie24RGB || path == TPath::kGrey) && TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccLen, &icc) &&
      icc != nullptr) {
    using TInput = TIccToSrgb::TInput;
    // 16-bit samples go through the profile whole, before they are cut.
    // libtiff's RGBA reader gives grey (with alpha, say) as colour.
    const bool greyAsColour = path == TPath::kNone && info.photometric == PHOTOMETRIC_MINISBLACK;
    const TInput input = path == TPath::kGrey   ? (sixteen ? TInput::Grey16 : TInput::Grey)
                         : greyAsColour         ? TInput::GreyAsBgr
                         : path == TPath::kCmyk ? TInput::Cmyk
                         : path == TPath::kRgb && sixteen ? TInput::Rgb16
                                                          : TInput::Bgr;
    std::string ignored;  // an unusable profile leaves the colours as stored
    toSrgb = TIccToSrgb::Create({static_cast<const std::uint8_t*>(icc), iccLen}, input, ignored);
  }

  TAlphaRows alphaRows(bitmap);
  TRowsProgress rows(progress, static_cast<std::int32_t>(h));
  const std::int32_t wi = static_cast<std::int32_t>(w);

  if (path == TPath::kNone) {
    // 32-bit pixels of the whole picture, in large pages.
    TBigBuffer raster(4 * static_cast<std::size_t>(w * h));
    auto* pixels = reinterpret_cast<std::uint32_t*>(raster.data());
    // libtiff's reader flips but cannot turn (orientations 5 to 8), so it
    // reads the rows as stored and we turn them below, as on every path.
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // It premultiplies straight alpha, which cannot be undone exactly; told
    // that the alpha is associated, it hands the samples over as stored.
    if (!extraKinds.empty() && extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
      extraKinds[0] = EXTRASAMPLE_ASSOCALPHA;
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, info.extra, extraKinds.data());
    }
    if (!TIFFReadRGBAImageOriented(t, info.w, info.h, pixels, ORIENTATION_TOPLEFT, 0))
      return fail("the picture could not be read");
    // The loop stops when rows.Row(y) refuses; the alpha finish and the turn still follow.
    for (std::int32_t y = 0; y < h && rows.Row(y); ++y) {
      const std::uint8_t* src = raster.data() + 4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      std::uint8_t* a = alpha ? alphaRows.Row(y) : nullptr;
      std::uint8_t* dst = bitmap.GetScanLine(y);
      SplitAlpha(src, w, true, dst, a);
      if (a != nullptr) {
        // The alpha was reported as associated, so the reader left the colours premultiplied, and
        // they are made straight here.
        if (info.associatedAlpha)
          for (std::int32_t x = 0; x < wi; ++x)
            for (int c = 0; c < 3; ++c) dst[3 * x + c] = Straight<std::uint8_t>(dst[3 * x + c], a[x], 255);
        alphaRows.Written(a, wi);
      }
      if (toSrgb) toSrgb->Apply(dst, dst, wi);
    }
    if (alpha) alphaRows.Finish();
    TurnUpright(bitmap, params, info.orientation, progress);
    return;
  }

  if (path == TPath::kPalette) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) return fail("palette picture without a palette");
    // The palette has 2^bps entries, for example 16 at 4 bits.
    const std::int32_t n = 1 << info.bps;
    // Some writers store 8-bit entries; true 16-bit ones have a high byte.
    bool eight = true;
    // A single entry above 255 marks the whole table as 16-bit. Then 0xFFFF becomes 255 through
    // the shift by 8.
    for (std::int32_t i = 0; i < n; ++i) eight &= r[i] < 256 && g[i] < 256 && b[i] < 256;
    std::vector<TRGB> map(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      const auto c = [&](std::uint16_t v) { return static_cast<std::uint8_t>(eight ? v : v >> 8); };
      map[static_cast<std::size_t>(i)] = TRGB{c(b[i]), c(g[i]), c(r[i])};
      bitmap.SetPalette(i, map[static_cast<std::size_t>(i)]);
    }
    bitmap.PaletteUsed = n;
    bitmap.SyncPlatformPalette();
    params.SetColorMap(std::move(map));
  }

  // Without the tag, one strip holds the whole picture. The clamp keeps the step within 1..height
  // even when the value stored is 0 or too large.
  std::uint32_t rowsPerStrip = info.h;
  TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, info.h);
  const tmsize_t stripSize = TIFFStripSize(t);
  const tmsize_t rowBytes = TIFFScanlineSize(t);
  if (stripSize <= 0 || rowBytes <= 0) return fail("no pixel data");
  TBigBuffer strip(static_cast<std::size_t>(stripSize));  // can be the whole picture
  std::vector<std::uint16_t> words(path == TPath::kRgb && sixteen && toSrgb ? 3 * static_cast<std::size_t>(w) : 0);
  std::vector<std::uint8_t> ink(path == TPath::kCmyk ? 4 * static_cast<std::size_t>(w) : 0);
  for (std::uint32_t y0 = 0; y0 < info.h; y0 += rowsPerStrip) {
    // The strip for row y0 of plane 0; with contiguous planes there is only plane 0.
    const tmsize_t got = TIFFReadEncodedStrip(t, TIFFComputeStrip(t, y0, 0), strip.data(), stripSize);
    if (got < 0) return fail("the pixel data could not be read");
    const std::uint32_t n = std::min(rowsPerStrip, info.h - y0);
    // A short strip leaves its missing rows zero.
    if (got < stripSize) std::memset(strip.data() + got, 0, static_cast<std::size_t>(stripSize - got));
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::int32_t y = static_cast<std::int32_t>(y0 + i);
      // A refusal here returns at once, with no alpha finish and no turn.
      if (!rows.Row(y)) return;
      const std::uint8_t* src = strip.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(rowBytes);
      std::uint8_t* dst = bitmap.GetScanLine(y);
      switch (path) {
        case TPath::kBits: {
          // Each row holds 1 bit per pixel rounded up to whole bytes, so a width of 10 needs 2
          // bytes.
          const std::size_t len = static_cast<std::size_t>((w + 7) / 8);
          std::memcpy(dst, src, len);
          // The container's set bit is white; TIFF's is black in MINISWHITE.
          if (info.photometric == PHOTOMETRIC_MINISWHITE)
            for (std::size_t k = 0; k < len; ++k) dst[k] = static_cast<std::uint8_t>(~dst[k]);
          break;
        }
        case TPath::kGrey:
          if (toSrgb) {
            toSrgb->Apply(src, dst, wi);
            break;
          }
          // Without a profile, 8-bit samples are copied, and 16-bit samples keep their high byte.
          for (std::int32_t x = 0; x < wi; ++x) dst[x] = Sample(src, x, sixteen);
          break;
        case TPath::kCmyk: {
          std::uint8_t* a = alpha ? alphaRows.Row(y) : nullptr;
          dst = bitmap.GetScanLine(y);
          const std::size_t spp = info.spp;
          for (std::size_t x = 0; x < static_cast<std::size_t>(wi); ++x) {
            const std::uint8_t* s = src + x * spp;
            // On a 5-sample CMYK the fifth sample is the alpha; otherwise full opacity is assumed.
            const std::uint8_t av = a != nullptr ? s[4] : 255;
            // TIFF's 0 is no ink; the conversions take Adobe's, where 0 is full.
            for (std::size_t c = 0; c < 4; ++c)
              ink[4 * x + c] = static_cast<std::uint8_t>(
                  255 - (info.associatedAlpha ? Straight<std::uint8_t>(s[c], av, 255) : s[c]));
            if (a != nullptr) a[x] = av;
          }
          if (toSrgb) {
            toSrgb->Apply(ink.data(), dst, wi);
          } else {
            CmykToBgr(ink.data(), dst, wi);
          }
          if (a != nullptr) alphaRows.Written(a, wi);
          break;
        }
        case TPath::kPalette:
          if (info.bps == 8) {
            std::memcpy(dst, src, static_cast<std::size_t>(w));
          } else {
            // At 2 bits, per is 4: x=5 reads byte 1, shifted right by 8-2*2 = 4, under mask 3.
            const int per = 8 / info.bps, mask = (1 << info.bps) - 1;
            for (std::int32_t x = 0; x < wi; ++x)
              dst[x] = static_cast<std::uint8_t>((src[x / per] >> (8 - info.bps * (x % per + 1))) & mask);
          }
          break;
        case TPath::kRgb: {
          std::uint8_t* a = alpha ? alphaRows.Row(y) : nullptr;
          dst = bitmap.GetScanLine(y);
          const int spp = info.spp;
          // 8-bit RGB without alpha needs only the channel swap.
          if (a == nullptr && !sixteen) {
            SwapRedBlue(src, dst, wi);
            if (toSrgb) toSrgb->Apply(dst, dst, wi);
            break;
          }
          // words has room only for 16-bit RGB with a usable profile.
          if (!words.empty()) {
            // Through the profile at 16 bits, straight colour; alpha's high byte.
            for (std::int32_t x = 0; x < wi; ++x) {
              const std::int64_t s = static_cast<std::int64_t>(x) * spp;
              const std::uint16_t av = a != nullptr ? Word(src, s + 3) : 65535;
              for (int c = 0; c < 3; ++c) {
                const std::uint16_t v = Word(src, s + c);
                words[3 * static_cast<std::size_t>(x) + c] = info.associatedAlpha ? Straight<std::uint16_t>(v, av, 65535) : v;
              }
              if (a != nullptr) a[x] = static_cast<std::uint8_t>(av >> 8);
            }
            toSrgb->Apply(reinterpret_cast<const std::uint8_t*>(words.data()), dst, wi);
            if (a != nullptr) alphaRows.Written(a, wi);
            break;
          }
          // Every other case reduces to 8 bits per sample and straightens associated alpha, before
          // the profile works on the BGR row.
          for (std::int32_t x = 0; x < wi; ++x) {
            const std::int64_t s = static_cast<std::int64_t>(x) * spp;
            std::uint8_t r = Sample(src, s, sixteen), g = Sample(src, s + 1, sixteen), b = Sample(src, s + 2, sixteen);
            if (a != nullptr) {
              const std::uint8_t av = Sample(src, s + 3, sixteen);
              a[x] = av;
              if (info.associatedAlpha) {
                r = Straight<std::uint8_t>(r, av, 255);
                g = Straight<std::uint8_t>(g, av, 255);
                b = Straight<std::uint8_t>(b, av, 255);
              }
            }
            dst[3 * x] = b;
            dst[3 * x + 1] = g;
            dst[3 * x + 2] = r;
          }
          if (a != nullptr) alphaRows.Written(a, wi);
          if (toSrgb) toSrgb->Apply(dst, dst, wi);
          break;
        }
        case TPath::kNone:
          break;
      }
    }
  }
  if (alpha) alphaRows.Finish();
  TurnUpright(bitmap, params, info.orientation, progress);
}

}  // namespace ie
