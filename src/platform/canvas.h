// An abstract drawing surface: what the print code draws with, whether the
// target is a bitmap in memory, a preview or a real printer page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/color.h"
#include "platform/dib_info.h"

namespace ie {

class TBitmap;
struct TEncodedPicture;
struct TRGBQuad;

// Indices of the device capabilities the print code asks for.
enum TDeviceCap : int {
  HORZRES = 8,
  VERTRES = 10,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
};

// A rectangle in device pixels; Right and Bottom are exclusive.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

enum TBrushStyle : std::uint8_t { bsSolid = 0, bsClear = 1 };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// pmNot inverts the pixels under the pen whatever its colour.
enum TPenMode : std::uint8_t { pmCopy = 0, pmNot = 1 };
// A dashed pen draws 18 pixels, then leaves 6 untouched, along its path.
enum TPenStyle : std::uint8_t { psSolid = 0, psDash = 1 };

// Lines are one pixel wide: Width is kept for callers that set it.
struct TPen {
  TColor Color = clBlack;
  TPenMode Mode = pmCopy;
  TPenStyle Style = psSolid;
  std::int32_t Width = 1;
};

// Raster operation of block copies; only the source copy exists here.
constexpr std::uint32_t cmSrcCopy = SRCCOPY;

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // HORZRES/VERTRES: drawable size in pixels; LOGPIXELSX/Y: pixels per inch.
  // 0 for an index the device does not know.
  virtual int GetDeviceCaps(int index) const = 0;
  // Fills the rectangle (clipped to the surface) with the brush colour; a
  // clear brush draws nothing.
  virtual void FillRect(const TRect& rect) = 0;
  // The outline of the rectangle from (x1, y1) to (x2 - 1, y2 - 1) with the
  // pen (each pixel once), the inside filled with the brush unless it is
  // clear. Corners may come in any order.
  virtual void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) = 0;
  // Returns the previous mode. Stretching always drops or repeats whole rows
  // and columns here; the mode is kept for callers that read it back.
  virtual int SetStretchBltMode(int mode) = 0;
  // Draws the source rectangle of a DIB into the destination rectangle,
  // scaled by dropping or repeating rows and columns, never blending.
  // `colors` holds the header's colour table (DibColorCount entries).
  // Returns the number of destination rows drawn, 0 when nothing was drawn:
  // a header this canvas cannot read, bits shorter than the header says, a
  // source rectangle outside the DIB, or a size of 0 or less.
  virtual int StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                            std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                            std::int32_t srcWidth, std::int32_t srcHeight,
                            std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                            const TRGBQuad* colors, unsigned usage, std::uint32_t rop) = 0;
  // Draws a picture from its own compressed data into the destination
  // rectangle, upright, each device pixel taking the source pixel that
  // StretchDIBits would give it. `unchanged` is asked once the device could
  // take the data: whether the pixels are still what it decodes to. False
  // when this device cannot or they are not (the caller then draws the
  // pixels): most devices cannot.
  // The device's rows down to `bottom` are being made (a reduced picture's
  // strip is resampled before it is drawn): for a device that tells how
  // its page goes. Nothing is drawn.
  virtual void RowsMade(std::int64_t bottom) { (void)bottom; }
  virtual bool DrawEncoded(const TEncodedPicture& picture, std::int32_t xDest, std::int32_t yDest,
                           std::int32_t destWidth, std::int32_t destHeight,
                           const std::function<bool()>& unchanged) {
    (void)picture, (void)xDest, (void)yDest, (void)destWidth, (void)destHeight, (void)unchanged;
    return false;
  }

  TBrush Brush;
  TPen Pen;
  std::uint32_t CopyMode = cmSrcCopy;
  // When set, every drawing call draws only inside it (as well as on the
  // surface): a picture cropped to a cell is drawn whole, clipped there.
  std::optional<TRect> ClipRect;
};

// The part of the rectangle (x, y, w, h) that `canvas` draws on its
// surface of width x height: inside both and its ClipRect; in 64 bits, so
// that nothing wraps. Empty when Right <= Left or Bottom <= Top.
struct TDrawnArea {
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};
TDrawnArea DrawnArea(const TCanvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                     std::int64_t width, std::int64_t height);

// Sets a canvas's ClipRect for a scope, and puts back the one it had.
class TClipScope {
 public:
  TClipScope(TCanvas& canvas, const TRect& clip) : fCanvas(canvas), fOld(canvas.ClipRect) {
    canvas.ClipRect = clip;
  }
  ~TClipScope() { fCanvas.ClipRect = fOld; }
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

 private:
  TCanvas& fCanvas;
  std::optional<TRect> fOld;
};

// A DIB's source rectangle as StretchDIBits reads it, row by row.
struct TDibSource {
  std::span<const std::uint8_t> Bits;
  const TRGBQuad* Colors = nullptr;
  int BitCount = 0;
  std::int64_t RowBytes = 0;
  bool BottomUp = false;
  std::int32_t YSrc = 0, SrcHeight = 0;

  // Row k of the rectangle, counted from its top: for a bottom-up DIB the
  // rectangle counts from the bottom row.
  const std::uint8_t* Row(std::int64_t k) const {
    const std::int64_t memRow = BottomUp ? YSrc + SrcHeight - 1 - k : YSrc + k;
    return Bits.data() + memRow * RowBytes;
  }
  // Pixel x of a row (x counts in the whole DIB) as a colour.
  TRGBQuad At(const std::uint8_t* row, std::int64_t x) const;
};

// The DIB and source rectangle that StretchDIBits draws; none for what it
// refuses: a header other than uncompressed 1, 4, 8, 24 or 32 bits, a
// missing colour table, bits shorter than the header says, a source
// rectangle empty or outside the DIB, a usage or raster operation other
// than the colours and the plain copy.
std::optional<TDibSource> ReadableDib(std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                                      const TRGBQuad* colors, unsigned usage, std::uint32_t rop,
                                      std::int32_t xSrc, std::int32_t ySrc, std::int32_t srcWidth,
                                      std::int32_t srcHeight);

// A straight run of `Length` pen pixels from (X, Y), along a row when
// Horizontal, else down a column.
struct TPenRun {
  std::int32_t X = 0, Y = 0, Length = 0;
  bool Horizontal = true;
};

// The outline that Rectangle draws from (x1, y1) to (x2 - 1, y2 - 1), clipped
// to a surface of width x height: one path, clockwise from the top-left
// corner, each pixel once (so that an inverting pen is exact), the dashes of
// a dashed pen running on around the corners. Only the visible part is
// walked. `run` receives the pen's pixels as runs.
void RectangleOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int64_t width, std::int64_t height, TPenStyle style,
                      const std::function<void(const TPenRun&)>& run);

// Draws into a TBitmap, clipped to it. The resolution is what the bitmap
// stands for (96 by default, a printer's resolution when the bitmap stands in
// for a page).
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap& bitmap) : fBitmap(bitmap) {}

  int GetDeviceCaps(int index) const override;
  void FillRect(const TRect& rect) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  int SetStretchBltMode(int mode) override;
  int StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                    std::int32_t srcWidth, std::int32_t srcHeight,
                    std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                    const TRGBQuad* colors, unsigned usage, std::uint32_t rop) override;

  int StretchBltMode() const { return fStretchBltMode; }

  int PixelsPerInchX = 96;
  int PixelsPerInchY = 96;

 private:
  // Writes one pixel of the pen at (x, y), which the caller has clipped.
  void PenPixel(std::int32_t x, std::int32_t y);

  TBitmap& fBitmap;
  int fStretchBltMode = COLORONCOLOR;
};

}  // namespace ie
