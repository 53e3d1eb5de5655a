/*
 * Decides whether a picture's alpha lets the paper show through and, if so, builds a copy blended
 * over white. CompositeOnPaper first tries to keep an ie8p picture as a palette picture:
 * PaletteAlpha checks that each index carries a single alpha, and CompositePalette then blends
 * palette entries rather than pixels. Any other case goes to CompositeColour, which converts each
 * row to 24-bit colour and blends pixel by pixel. Alpha is read only where image and channel
 * overlap; pixels beyond that area count as opaque.
 */
#include "image/on_paper.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"
#include "image/pixel_convert.h"

namespace ie {

namespace {

// The area where image and channel overlap; outside it a pixel is opaque.
struct TArea {
  std::int32_t Width, Height;
};

TArea AlphaArea(TIEBitmap& image, TIEBitmap& alpha) {
  return TArea{std::min(image.Width(), alpha.Width()), std::min(image.Height(), alpha.Height())};
}

// The one alpha of each palette index, or false when an index has two.
bool PaletteAlpha(TIEBitmap& image, TIEBitmap& alpha, std::array<std::uint8_t, 256>& out) {
  std::array<bool, 256> seen{};
  // Indices never met keep 255, and OnPaper(c, 255) gives c back, so unused palette entries keep
  // their colour.
  out.fill(255);
  const TArea area = AlphaArea(image, alpha);
  const TIEPixelFormat apf = alpha.PixelFormat();
  for (std::int32_t y = 0; y < area.Height; ++y) {
    const std::uint8_t* row = image.GetScanLine(y);
    const std::uint8_t* arow = alpha.GetScanLine(y);
    for (std::int32_t x = 0; x < area.Width; ++x) {
      // Example: index 5 seen at alpha 0 and later at alpha 255 fails, because one palette entry
      // cannot be blended both ways.
      const std::uint8_t i = row[x], a = AlphaAt(apf, arow, x);
      if (!seen[i]) {
        seen[i] = true;
        out[i] = a;
      } else if (out[i] != a) {
        return false;
      }
    }
  }
  // Pixels outside the channel are opaque: their indices must be too.
  if (area.Width < image.Width() || area.Height < image.Height()) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
      const std::uint8_t* row = image.GetScanLine(y);
      // Rows that the channel covers are checked only past its width; rows below the channel are
      // checked from column 0.
      for (std::int32_t x = y < area.Height ? area.Width : 0; x < image.Width(); ++x)
        if (seen[row[x]] && out[row[x]] != 255) return false;
    }
  }
  return true;
}

bool CompositePalette(TIEBitmap& image, const std::array<std::uint8_t, 256>& alphas, TIEBitmap& out) {
  if (!out.Allocate(image.Width(), image.Height(), ie8p)) return false;
  const auto rowBytes = static_cast<std::size_t>(image.Width());
  for (std::int32_t y = 0; y < image.Height(); ++y) std::memcpy(out.GetScanLine(y), image.GetScanLine(y), rowBytes);
  for (std::int32_t i = 0; i < out.PaletteLength(); ++i) {
    // An entry beyond the source palette is blended from black.
    const TRGB c = i < image.PaletteLength() ? image.GetPalette(i) : TRGB{0, 0, 0};
    const std::uint8_t a = alphas[static_cast<std::size_t>(i)];
    out.SetPalette(i, TRGB{OnPaper(c.b, a), OnPaper(c.g, a), OnPaper(c.r, a)});
  }
  out.PaletteUsed = image.PaletteUsed;
  out.SyncPlatformPalette();
  return true;
}

bool CompositeColour(TIEBitmap& image, TIEBitmap& alpha, TIEBitmap& out) {
  const std::int32_t w = image.Width(), h = image.Height();
  if (!out.Allocate(w, h, ie24RGB)) return false;
  const TIEPixelFormat pf = image.PixelFormat(), apf = alpha.PixelFormat();
  const TArea area = AlphaArea(image, alpha);
  for (std::int32_t y = 0; y < h; ++y) {
    auto* dst = reinterpret_cast<TRGB*>(out.GetScanLine(y));
    if (!RowTo24RGB(pf, image.GetScanLine(y), w, image.PaletteBuffer(), image.PaletteLength(), dst)) return false;
    // Rows below the channel are opaque and stay as converted.
    if (y >= area.Height) continue;
    const std::uint8_t* arow = alpha.GetScanLine(y);
    for (std::int32_t x = 0; x < area.Width; ++x) {
      const std::uint8_t a = AlphaAt(apf, arow, x);
      // Opaque pixels are skipped; blending them would return the same colour, since (c * 255 +
      // 127) / 255 = c.
      if (a == 255) continue;
      dst[x] = TRGB{OnPaper(dst[x].b, a), OnPaper(dst[x].g, a), OnPaper(dst[x].r, a)};
    }
  }
  return true;
}

}  // namespace

bool ShowsPaper(TIEBitmap& image) {
  if (!image.HasAlphaChannel() || image.IsEmpty()) return false;
  TIEBitmap& alpha = *image.AlphaChannel();
  const TIEPixelFormat apf = alpha.PixelFormat();
  // Only 8-bit and 1-bit channels are scanned; a channel in any other format reports that no paper
  // shows.
  if (apf != ie8g && apf != ie1g) return false;
  const TArea area = AlphaArea(image, alpha);
  for (std::int32_t y = 0; y < area.Height; ++y) {
    const std::uint8_t* arow = alpha.GetScanLine(y);
    if (apf == ie8g) {
      if (std::any_of(arow, arow + area.Width, [](std::uint8_t a) { return a != 255; })) return true;
    } else {
      for (std::int32_t x = 0; x < area.Width; ++x)
        if (AlphaAt(apf, arow, x) != 255) return true;
    }
  }
  return false;
}

bool CompositeOnPaper(TIEBitmap& image, TIEBitmap& out) {
  // Assumes the image has an alpha channel; the pointer is dereferenced without a check.
  TIEBitmap& alpha = *image.AlphaChannel();
  out.MinFileSize = image.MinFileSize;
  bool done = false;
  std::array<std::uint8_t, 256> alphas{};
  if (image.PixelFormat() == ie8p && PaletteAlpha(image, alpha, alphas))
    done = CompositePalette(image, alphas, out);
  else
    done = CompositeColour(image, alpha, out);
  // A failed allocation or row conversion leaves `out` empty rather than half-filled.
  if (!done) out.FreeImage();
  return done;
}

}  // namespace ie
