#include "print/render_to_canvas.h"

#include <algorithm>
#include <string>
#include <thread>

#include "image/iebitmap.h"
#include "image/on_paper.h"
#include "image/pixel_hash.h"
#include "platform/canvas.h"
#include "platform/encoded_picture.h"
#include "platform/checked.h"
#include "print/copy_bitmap_to_dib.h"
#include "print/dib_draw_to.h"
#include "print/gamma_table.h"
#include "print/print_trace.h"
#include "print/resample_1bit.h"
#include "print/resample_ex.h"
#include "print/stretch_nearest.h"

namespace ie {

namespace {

// No DIB handed to the device is larger than this.
constexpr std::int64_t kMaxStripBytes = 41943040;  // 40 MiB
// How many rows of a strip are resampled before the device hears of them.
constexpr std::int32_t kRowsMadeAtOnce = 256;

// Resampling a few million pixels is worth a second core.
int ResampleThreads(TIEBitmap& image) {
  const std::int64_t pixels = static_cast<std::int64_t>(image.Width()) * image.Height();
  if (pixels < 1'000'000) return 1;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// Writes the closing trace line however the rendering ends.
struct TEndTrace {
  ~TEndTrace() { PrintTrace("TIEBitmap.RenderToCanvas: end"); }
};

// Corrects every colour byte of a 24-bit DIB's rows (padding included:
// zero stays zero).
void CorrectDib(const TGammaTable& table, TPackedDib& dib) {
  const auto bits = dib.Bits();
  ApplyGammaTable(table, dib.Data() + (dib.Size() - bits.size()),
                  static_cast<std::int64_t>(bits.size()));
}

void RenderUnfiltered(TIEBitmap& image, TCanvas& canvas, std::int32_t xDst, std::int32_t yDst,
                      std::int32_t dxDst, std::int32_t dyDst, double gamma) {
  PrintTrace("TIEBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0");
  TPackedDib dib = CopyBitmaptoDIBEx(image, 0, 0, image.Width(), image.Height());
  if (dib.Empty()) return;
  // 1- and 8-bit DIBs go uncorrected: their colours sit in the table.
  if (GammaCorrects(gamma) && dib.Header().biBitCount == 24) CorrectDib(MakeGammaTable(gamma), dib);
  PrintTrace("TIEBitmap.RenderToCanvas: calling _DIBDrawTo");
  DIBDrawTo(canvas, dib, xDst, yDst, dxDst, dyDst);
}

// The rows of a dyDst-row rectangle at yDst that strips of `strip` rows have
// to cover: strips wholly above or below the device draw nothing, and an
// absurdly tall rectangle (a huge specified size) must cost neither hours
// nor a scratch image of its full size. The window starts on a strip
// boundary, so the strips are those of the whole rectangle.
struct TRowWindow {
  std::int32_t first = 0, last = 0;
};

// The device's rows that drawing reaches: its own, within its clip;
// Bottom -1 when the device does not tell its height.
struct TDeviceRows {
  std::int64_t Top = 0, Bottom = -1;
};

TDeviceRows DrawnRows(const TCanvas& canvas) {
  TDeviceRows rows;
  const std::int64_t height = canvas.GetDeviceCaps(VERTRES);
  if (height > 0) rows.Bottom = height;
  if (const auto& clip = canvas.ClipRect) {
    rows.Top = std::max<std::int64_t>(0, clip->Top);
    rows.Bottom = rows.Bottom < 0 ? std::max<std::int64_t>(clip->Bottom, rows.Top)
                                  : std::clamp<std::int64_t>(clip->Bottom, rows.Top, rows.Bottom);
  }
  return rows;
}

TRowWindow VisibleRows(const TCanvas& canvas, std::int32_t yDst, std::int32_t dyDst, std::int32_t strip) {
  const TDeviceRows device = DrawnRows(canvas);
  if (device.Bottom < 0) return TRowWindow{0, dyDst};
  const std::int64_t above = std::max<std::int64_t>(0, device.Top - yDst);
  const std::int64_t first = std::min<std::int64_t>(dyDst, above / strip * strip);
  const std::int64_t shown = std::clamp<std::int64_t>(device.Bottom - yDst, first, dyDst);
  // The last strip is made whole, though only its top may show.
  const std::int64_t last = std::min<std::int64_t>(dyDst, first + (shown - first + strip - 1) / strip * strip);
  return TRowWindow{static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

// One strip after the other: a DIB of the rows, drawn 1:1, released.
// makeDib(y, rows) gives rows y .. y + rows - 1 of the rectangle.
template <typename MakeDib>
void DrawStrips(TCanvas& canvas, std::int32_t xDst, std::int32_t yDst, std::int32_t dxDst,
                std::int32_t dyDst, std::int32_t strip, const MakeDib& makeDib) {
  // Strips wholly above or below the device (or its clip) are left out:
  // they would draw nothing, and an absurd rectangle height must not cost
  // hours.
  const TDeviceRows device = DrawnRows(canvas);
  for (std::int32_t y = 0; y < dyDst;) {
    if (device.Bottom >= 0 && yDst >= device.Bottom) break;
    if (device.Bottom >= 0 && std::int64_t{yDst} + strip <= device.Top) {
      // All the strips above the device at once.
      const std::int64_t skip = std::min<std::int64_t>(
          std::max<std::int64_t>(1, (device.Top - yDst) / strip) * strip, dyDst - y);
      yDst = static_cast<std::int32_t>(yDst + skip);
      y = static_cast<std::int32_t>(y + skip);
      strip = std::min(dyDst - y, strip);
      continue;
    }
    PrintTrace("TIEBitmap.RenderToCanvas: PrintPict y=" + std::to_string(y));
    PrintTrace("PrintPict: calling _CopyBitmaptoDIBEx");
    TPackedDib dib = makeDib(y, strip);
    PrintTrace("PrintPict: calling _DIBDrawTo");
    DIBDrawTo(canvas, dib, xDst, yDst, dxDst, strip);
    PrintTrace("PrintPict: calling GlobalFree");
    dib = TPackedDib();
    // In 64 bits: a rectangle far down the device must not wrap around.
    yDst = static_cast<std::int32_t>(std::min<std::int64_t>(INT32_MAX, std::int64_t{yDst} + strip));
    y += strip;
    strip = std::min(dyDst - y, strip);
  }
}

void RenderFiltered(TIEBitmap& image, TCanvas& canvas, std::int32_t xDst, std::int32_t yDst,
                    std::int32_t dxDst, std::int32_t dyDst, TResampleFilter filter, double gamma) {
  const std::int32_t strip = StripHeight(dxDst, dyDst, image.BitAlignment(), image.MinFileSize);
  if (strip <= 0) return;
  PrintTrace("TIEBitmap.RenderToCanvas: stripHeight=" + std::to_string(strip));
  PrintTrace("TIEBitmap.RenderToCanvas: allocating " + std::to_string(dxDst) + "x" +
             std::to_string(dyDst));
  const TIEPixelFormat pf = image.PixelFormat();
  const bool correct = GammaCorrects(gamma);
  const TGammaTable table = correct ? MakeGammaTable(gamma) : TGammaTable{};

  if (pf == ie24RGB) {
    // The fast linear filter (also for the other filters, which this program
    // never asks for). Each strip's rows are resampled straight into the DIB
    // handed to the device: the same pixels as a full-size scratch image cut
    // into strips, without holding that image.
    PrintTrace("TIEBitmap.RenderToCanvas: _ResampleEx");
    canvas.CopyMode = cmSrcCopy;
    if (correct) PrintTrace("TIEBitmap.RenderToCanvas: gamma");
    const int threads = ResampleThreads(image);
    DrawStrips(canvas, xDst, yDst, dxDst, dyDst, strip, [&](std::int32_t y, std::int32_t rows) {
      TPackedDib dib = CopyBitmaptoDIBEx(dxDst, rows, [&](std::uint8_t* const* out) {
        // A strip can take a second to make: it is made in pieces, each
        // told to the device (the same rows as in one go).
        for (std::int32_t done = 0; done < rows;) {
          const std::int32_t n = std::min(rows - done, kRowsMadeAtOnce);
          if (!ResampleExRows(image, dxDst, dyDst, y + done, y + done + n, out + done, threads)) return false;
          done += n;
          canvas.RowsMade(std::int64_t{yDst} + y + done);
        }
        return true;
      });
      if (correct && !dib.Empty()) CorrectDib(table, dib);
      return dib;
    });
    return;
  }

  const bool keepOneBit = pf == ie1g && (filter == rfProjectBW || filter == rfProjectWB);
  const TIEPixelFormat scratchFormat = pf == ie1g && !keepOneBit ? ie24RGB : pf;
  // The scratch holds only the rows the strips can put on the device: the
  // same pixels as a full-size one in those rows.
  const TRowWindow window = VisibleRows(canvas, yDst, dyDst, strip);
  if (window.first >= window.last) return;
  const std::int32_t first = window.first, rows = window.last - window.first;
  TIEBitmap scratch;
  if (!scratch.Allocate(dxDst, rows, scratchFormat)) return;
  if (pf == ie1g) {
    PrintTrace("TIEBitmap.RenderToCanvas: _Resample1BitEx");
    Resample1BitExRows(image, scratch, dyDst, first, filter);
  } else {
    PrintTrace("TIEBitmap.RenderToCanvas: _IEBmpStretchEx");
    StretchNearestRows(image, scratch, dyDst, first);
  }
  canvas.CopyMode = cmSrcCopy;
  if (scratchFormat == ie24RGB && correct) {
    PrintTrace("TIEBitmap.RenderToCanvas: gamma");
    for (std::int32_t y = 0; y < rows; ++y)
      ApplyGammaTable(table, scratch.GetScanLine(y), 3 * static_cast<std::int64_t>(dxDst));
  }
  // Rows outside the window are never asked for: DrawStrips leaves out the
  // strips the device does not show.
  DrawStrips(canvas, xDst, yDst, dxDst, dyDst, strip, [&](std::int32_t y, std::int32_t n) {
    if (y < first || y + n > window.last) return TPackedDib();
    return CopyBitmaptoDIBEx(scratch, 0, y - first, dxDst, y - first + n);
  });
}

}  // namespace

std::int32_t StripHeight(std::int32_t dxDst, std::int32_t dyDst, std::int32_t bitAlignment,
                         std::int64_t minFileSize) {
  const auto rowBytes = RowLength(dxDst, 24, bitAlignment);
  if (!rowBytes || *rowBytes <= 0) return 0;
  std::int64_t strip = (minFileSize / 4) / *rowBytes;
  strip = std::max<std::int64_t>(1, std::min<std::int64_t>(dyDst, strip));
  // The largest height within 40 MiB, as lowering it one row at a time
  // would end; one row stays even when that row alone is larger.
  strip = std::max<std::int64_t>(1, std::min(strip, kMaxStripBytes / *rowBytes));
  return static_cast<std::int32_t>(strip);
}

void RenderToCanvas(TIEBitmap& image, TCanvas& canvas, std::int32_t xDst, std::int32_t yDst,
                    std::int32_t dxDst, std::int32_t dyDst, TResampleFilter filter, double gamma,
                    const TEncodedPicture* encoded) {
  PrintTrace("TIEBitmap.RenderToCanvas: begin");
  TEndTrace end;
  // Sizes of 0 draw nothing; negative ones (margins wider than the page)
  // likewise.
  if (image.Width() <= 0 || image.Height() <= 0 || dxDst <= 0 || dyDst <= 0) return;
  // Paper is white: a picture with transparency is drawn blended over it,
  // from a copy, so the loaded picture keeps its own colours and alpha.
  if (encoded != nullptr && filter == rfNone && !GammaCorrects(gamma) && !ShowsPaper(image)) {
    // The hash costs a pass over the pixels: only once the device would
    // take the data.
    const auto unchanged = [&] { return PixelHash(image) == encoded->PixelHash; };
    if (canvas.DrawEncoded(*encoded, xDst, yDst, dxDst, dyDst, unchanged)) {
      PrintTrace("TIEBitmap.RenderToCanvas: the file's own data");
      return;
    }
  }
  TIEBitmap onPaper;
  TIEBitmap* shown = &image;
  if (ShowsPaper(image)) {
    if (!CompositeOnPaper(image, onPaper)) return;
    shown = &onPaper;
  }
  if (filter == rfNone)
    RenderUnfiltered(*shown, canvas, xDst, yDst, dxDst, dyDst, gamma);
  else
    RenderFiltered(*shown, canvas, xDst, yDst, dxDst, dyDst, filter, gamma);
}

}  // namespace ie
