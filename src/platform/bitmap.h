// The platform bitmap: a device-independent raster with one address per row
// (row 0 at the top), a 256-entry colour table and a canvas. The image
// container can wrap one, and the view and the preview draw into one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/big_buffer.h"
#include "platform/canvas.h"

namespace ie {

// pfDevice is the screen's format: 32 bits per pixel here.
enum TPixelFormat : std::uint8_t { pfDevice = 0, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

struct TRGBQuad {
  std::uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

int BitsPerPixelOf(TPixelFormat pf);

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }
  TPixelFormat PixelFormat() const { return fPixelFormat; }
  int BitsPerPixel() const { return BitsPerPixelOf(fPixelFormat); }
  // Bytes per row, padded to 4 bytes.
  std::int32_t RowBytes() const { return fRowBytes; }

  // Size changes keep the pixels of the common top-left part; new pixels are
  // zero. Negative sizes count as 0. A size whose pixels cannot be addressed
  // or exceed the machine's physical memory raises EInvalidGraphic (a refusal
  // of the allocator std::bad_alloc); the bitmap is then unchanged.
  void SetWidth(std::int32_t w) { SetSize(w, fHeight); }
  void SetHeight(std::int32_t h) { SetSize(fWidth, h); }
  void SetSize(std::int32_t w, std::int32_t h);
  // A format change clears the pixels and gives the format its default
  // colour table (black and white for 1 bit, the 16 standard colours for
  // 4 bits, all black for 8 bits).
  void SetPixelFormat(TPixelFormat pf);

  // Address of row `row`, 0 = top; valid until the next size or format
  // change. Callers keep 0 <= row < Height.
  std::uint8_t* ScanLine(std::int32_t row) {
    return fPixels.data() + static_cast<std::int64_t>(fRowBytes) * row;
  }
  const std::uint8_t* ScanLine(std::int32_t row) const {
    return fPixels.data() + static_cast<std::int64_t>(fRowBytes) * row;
  }

  // Entries the colour table has in this format: 2, 16, 256, or 0 above 8 bits.
  int ColorTableSize() const;
  // Copies up to count entries from `start` on; returns how many were copied.
  int GetColorTable(int start, int count, TRGBQuad* out) const;
  int SetColorTable(int start, int count, const TRGBQuad* in);
  TRGBQuad ColorTableEntry(int i) const { return fColorTable[static_cast<size_t>(i) & 255]; }

  // Counts size and format changes: a row address taken before a change of
  // this number may no longer be valid.
  std::uint64_t Generation() const { return fGeneration; }

  // Set by every size, format, colour-table change and canvas drawing.
  bool Modified = false;

  TCanvas& Canvas() { return *fCanvas; }
  TBitmapCanvas& BitmapCanvas() { return *fCanvas; }

 private:
  void DefaultColorTable();

  std::int32_t fWidth = 0, fHeight = 0, fRowBytes = 0;
  TPixelFormat fPixelFormat = pfDevice;
  TBigBuffer fPixels;
  TRGBQuad fColorTable[256];
  std::uint64_t fGeneration = 0;
  std::unique_ptr<TBitmapCanvas> fCanvas;
};

}  // namespace ie
