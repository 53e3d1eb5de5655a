/*
 * Draws a job's pages in horizontal bands of 24-bit pixels and turns each finished page into PWG
 * raster. One band at a time is held in memory; the rest of the page waits in an unnamed page
 * file. Every drawing call goes through Each, which loads each band the call's rows touch and
 * shifts coordinates and clip into that band. Load writes a changed band back to the file before
 * it reads another. EndPage reads the page back row by row, writes a raster header and every sheet
 * row through the CUPS raster writer into a second unnamed file, and records where the page
 * starts. Write closes the raster and hands on its leading bytes and then its pages, in reverse
 * order when asked.
 */
#include "print/pages/pwg_canvas.h"

#include <cups/raster.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>

#include "image/ietypes.h"
#include "image/pixel_convert.h"
#include "platform/bitmap.h"
#include "platform/sysutils.h"
#include "platform/temp_files.h"
#include "platform/termination.h"
#include "print/printer.h"

namespace ie {

// Holds all the canvas's state, shared by the drawing calls, the raster callback and the page
// ending.
struct TPwgCanvas::TImpl {
  TPwgPageGeometry g;
  TPwgForm form;
  std::string shown;
  // At least 1, set in the constructor, so the band arithmetic never divides by zero.
  int bandRows = 0;
  std::int64_t rowBytes = 0;  // of the drawn area, 24-bit
  TFileHandle page, raster;  // the page being drawn; the finished pages
  // Bytes written to the raster file so far, which is also the offset of the next write.
  std::int64_t rasterSize = 0;
  std::vector<std::int64_t> pageStarts;  // where each page's header starts
  // The callback can only return -1 to the CUPS writer, so the errno of its failed write is kept
  // here for CheckRaster.
  int rasterError = 0;
  cups_raster_t* writer = nullptr;
  TBitmap band;
  int current = -1;  // the band in `band`
  // Set once a band has been drawn on, so Flush skips writing bands that were only read.
  bool dirty = false;
  std::vector<bool> stored;  // bands that are in the page's file
  // The furthest row reached by StretchDIBits on this page, reported through OnRows.
  std::int64_t rowsDrawn = 0;

  // Write closes the writer itself and clears the pointer, so the writer is closed here only when
  // Write never ran.
  ~TImpl() {
    if (writer != nullptr) cupsRasterClose(writer);
  }

  [[noreturn]] void Fail(const char* what, int err) const {
    throw EPrinter(std::string(what) + " " + shown + ". " + SysErrorMessage(err));
  }

  // The last band may be shorter. With Height 150 and bandRows 64, bands 0 and 1 have 64 rows and
  // band 2 has 150 − 128 = 22.
  int Rows(int b) const { return std::min(bandRows, g.Height - b * bandRows); }

  void Flush() {
    if (current < 0 || !dirty) return;
    const std::int64_t first = std::int64_t{current} * bandRows;
    // Each row goes to its place in the page file. Band 2's first row, for example, is written at
    // 128 × rowBytes.
    for (int r = 0; r < band.Height(); ++r)
      if (const int err = WriteAllAt(page.Handle, band.ScanLine(r), static_cast<std::size_t>(rowBytes),
                                  (first + r) * rowBytes))
        Fail("Cannot write", err);
    // Marking the band as stored makes a later Load read it back instead of whitening it.
    stored[static_cast<std::size_t>(current)] = true;
    dirty = false;
  }

  // Band b in `band`, white when nothing was drawn there yet.
  void Load(int b) {
    if (b == current) return;
    Flush();
    // If a read fails partway, no band is claimed as current, so the next Load starts again from
    // the file.
    current = -1;
    // The band is resized only when it moves onto or off the shorter last band.
    if (band.Height() != Rows(b)) band.SetSize(g.Width, Rows(b));
    const std::int64_t first = std::int64_t{b} * bandRows;
    for (int r = 0; r < band.Height(); ++r) {
      // A band never written starts white (255 in every channel), so an unused page file costs no
      // reads.
      if (!stored[static_cast<std::size_t>(b)]) {
        std::fill_n(band.ScanLine(r), rowBytes, std::uint8_t{255});
      } else if (const int err = ReadAllAt(page.Handle, band.ScanLine(r), static_cast<std::size_t>(rowBytes),
                                        (first + r) * rowBytes)) {
        Fail("Cannot read", err);
      }
    }
    current = b;
  }

  // Runs `draw` on the band canvas of every band that rows top .. bottom
  // (exclusive) of the page touch, the band's first row given; the sum of
  // what it returns.
  template <typename F>
  int Each(std::int64_t top, std::int64_t bottom, const TCanvas& from, F draw) {
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, g.Height);
    int sum = 0;
    // This visits bands top / bandRows to (bottom − 1) / bandRows. Rows 100 to 200 with 64-row
    // bands touch bands 1 to 3. An empty or off-page range draws nothing.
    for (std::int64_t b = top / bandRows; top < bottom && b <= (bottom - 1) / bandRows; ++b) {
      // A large page takes a while: a stop signal ends it between bands.
      CheckTermination();
      Load(static_cast<int>(b));
      TBitmapCanvas& c = band.BitmapCanvas();
      c.Brush = from.Brush;
      c.Pen = from.Pen;
      c.CopyMode = from.CopyMode;
      // The clip, as the band's rows count.
      c.ClipRect = from.ClipRect;
      if (c.ClipRect) {
        const auto shift = [&](std::int32_t y) {
          // Clip rows become band rows, clamped to the 32-bit range. A clip top of 10 seen from
          // band 1 (first row 64) becomes −54.
          return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{y} - b * bandRows, INT32_MIN, INT32_MAX));
        };
        c.ClipRect->Top = shift(c.ClipRect->Top);
        c.ClipRect->Bottom = shift(c.ClipRect->Bottom);
      }
      sum += draw(c, static_cast<std::int32_t>(b * bandRows));
      // Every band visited is marked, so it is written back before another band replaces it.
      dirty = true;
    }
    return sum;
  }

  // This is the callback handed to cupsRasterOpenIO with the TImpl as its context. It appends at
  // rasterSize and then advances rasterSize.
  static ssize_t WriteRaster(void* context, unsigned char* data, size_t size) {
    auto& self = *static_cast<TImpl*>(context);
    if (const int err = WriteAllAt(self.raster.Handle, data, size, self.rasterSize)) {
      self.rasterError = err;
      return -1;
    }
    self.rasterSize += static_cast<std::int64_t>(size);
    return static_cast<ssize_t>(size);
  }

  void CheckRaster(bool ok) const {
    // EIO stands in when the CUPS call failed without a write error of the callback's own, such as
    // a header it would not make.
    if (!ok) Fail("Cannot write", rasterError != 0 ? rasterError : EIO);
  }

  // The page drawn so far goes to the raster; the next starts white.
  void EndPage() {
    // Recording the offset before the header splits the stream into its leading bytes and one part
    // per page, as Write needs.
    pageStarts.push_back(rasterSize);
    cups_page_header2_t h;
    // The paper by its size in hundredths of millimetres; the pixels as
    // the layout counted them.
    pwg_media_t* media = pwgMediaForSize(static_cast<int>(std::lround(g.PaperWidth * 2540 / 72)),
                                         static_cast<int>(std::lround(g.PaperHeight * 2540 / 72)));
    const char* sides = !form.Duplex ? "one-sided" : form.Tumble ? "two-sided-short-edge" : "two-sided-long-edge";
    // An unknown paper size (a null media) fails here as a write error.
    CheckRaster(media != nullptr && cupsRasterInitPWGHeader(&h, media, form.Grey ? "sgray_8" : "srgb_8", g.Dpi,
                                                            g.Dpi, sides, "normal") != 0);
    // The sheet size and line length come from the geometry rather than from the media's defaults.
    h.cupsWidth = static_cast<unsigned>(g.SheetWidth);
    h.cupsHeight = static_cast<unsigned>(g.SheetHeight);
    h.cupsBytesPerLine = h.cupsWidth * (form.Grey ? 1 : 3);
    h.PageSize[0] = static_cast<unsigned>(std::lround(g.PaperWidth));
    h.PageSize[1] = static_cast<unsigned>(std::lround(g.PaperHeight));
    CheckRaster(cupsRasterWriteHeader2(writer, &h) != 0);

    const int channels = form.Grey ? 1 : 3;
    std::vector<std::uint8_t> line(h.cupsBytesPerLine);
    // The drawn area's columns that lie on the sheet.
    const std::int64_t x0 = std::max(0, -g.Left), x1 = std::min<std::int64_t>(g.Width, g.SheetWidth - g.Left);
    for (std::int64_t y = 0; y < g.SheetHeight; ++y) {
      // Each line starts white, so the margins and any part of the sheet outside the drawn area
      // print white.
      std::fill(line.begin(), line.end(), std::uint8_t{255});
      const std::int64_t r = y - g.Top;
      // The stop signal is checked once per band's worth of rows, in the margins too.
      if (r % bandRows == 0) CheckTermination();
      if (r >= 0 && r < g.Height && x0 < x1) {
        // Rows go down the page in order, so each band is loaded once. A band still current,
        // changed or not, is read straight from memory.
        Load(static_cast<int>(r / bandRows));
        const auto* src = reinterpret_cast<const TRGB*>(band.ScanLine(static_cast<std::int32_t>(r % bandRows))) + x0;
        std::uint8_t* dst = line.data() + (g.Left + x0) * channels;
        const auto n = static_cast<std::int32_t>(x1 - x0);
        if (form.Grey) {
          RowFrom24RGB(ie8g, src, n, dst);
        } else {
          // Channels are copied by name, so the raster gets red, green and blue in that order
          // whatever layout TRGB has.
          for (std::int32_t x = 0; x < n; ++x, dst += 3) {
            dst[0] = src[x].r;
            dst[1] = src[x].g;
            dst[2] = src[x].b;
          }
        }
      }
      CheckRaster(cupsRasterWritePixels(writer, line.data(), h.cupsBytesPerLine) != 0);
    }
    current = -1;
    dirty = false;
    // Clearing the stored flags makes the next page start white without reading the old pixels.
    stored.assign(stored.size(), false);
    rowsDrawn = 0;
    // The page's pixels are not needed again.
    if (::ftruncate(page.Handle, 0) != 0) Fail("Cannot write", errno);
  }
};

TPwgCanvas::TPwgCanvas(const TPwgPageGeometry& geometry, const TPwgForm& form, const std::string& folder,
                       const std::string& shown, int bandRows)
    : f(std::make_unique<TImpl>()) {
  f->g = geometry;
  f->form = form;
  f->shown = shown;
  // A band height below 1 is raised to 1.
  f->bandRows = std::max(1, bandRows);
  if (geometry.Width <= 0 || geometry.Height <= 0 || geometry.SheetWidth <= 0 || geometry.SheetHeight <= 0 ||
      geometry.Dpi <= 0)
    throw EPrinter("The page has no pixels to print");
  f->rowBytes = std::int64_t{3} * geometry.Width;
  // The band count rounds up: Height 150 with 64-row bands gives 3.
  f->stored.assign(static_cast<std::size_t>((geometry.Height + f->bandRows - 1) / f->bandRows), false);
  f->band.SetPixelFormat(pf24bit);
  f->band.SetSize(geometry.Width, std::min(f->bandRows, geometry.Height));
  f->band.BitmapCanvas().PixelsPerInchX = f->band.BitmapCanvas().PixelsPerInchY = geometry.Dpi;
  for (TFileHandle* file : {&f->page, &f->raster})
    if ((file->Handle = OpenUnnamedFile(folder)) < 0) f->Fail("Cannot create", errno);
  // f.get() stays valid for the writer's whole life, since the TImpl lives until the canvas is
  // destroyed and the writer is closed before then.
  f->writer = cupsRasterOpenIO(&TImpl::WriteRaster, f.get(), CUPS_RASTER_WRITE_PWG);
  f->CheckRaster(f->writer != nullptr);
}

TPwgCanvas::~TPwgCanvas() = default;

// These report the drawn area, not the sheet, as the drawing calls count it.
int TPwgCanvas::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return f->g.Width;
    case VERTRES: return f->g.Height;
    case LOGPIXELSX:
    case LOGPIXELSY: return f->g.Dpi;
    default: return 0;
  }
}

namespace {
// y from a band's first row; one far above the page stays above it.
std::int32_t InBand(std::int32_t y, std::int32_t top) {
  // Only the lower end needs the clamp: a band's first row is never negative, so y − top cannot
  // pass INT32_MAX. With y 100 and top 64 the result is 36.
  return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{y} - top, INT32_MIN));
}
}  // namespace

void TPwgCanvas::FillRect(const TRect& rect) {
  f->Each(rect.Top, rect.Bottom, *this, [&](TCanvas& c, std::int32_t top) {
    c.FillRect(TRect{rect.Left, InBand(rect.Top, top), rect.Right, rect.Bottom - top});
    return 0;
  });
}

void TPwgCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // Taking the smaller and larger y lets the corners come in either order.
  f->Each(std::min(y1, y2), std::max(y1, y2), *this, [&](TCanvas& c, std::int32_t top) {
    c.Rectangle(x1, InBand(y1, top), x2, InBand(y2, top));
    return 0;
  });
}

// All bands share the one band canvas, so the mode holds for every band.
int TPwgCanvas::SetStretchBltMode(int mode) { return f->band.BitmapCanvas().SetStretchBltMode(mode); }

int TPwgCanvas::StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                              std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::span<const std::uint8_t> bits,
                              const TBitmapInfoHeader& header, const TRGBQuad* colors, unsigned usage,
                              std::uint32_t rop) {
  // What the band canvas refuses, it refuses for every band.
  if (!ReadableDib(bits, header, colors, usage, rop, xSrc, ySrc, srcWidth, srcHeight) || destWidth <= 0 ||
      destHeight <= 0)
    return 0;
  // Summing in 64 bits keeps a large yDest plus destHeight from overflowing.
  const std::int64_t bottom = std::int64_t{yDest} + destHeight;
  const int drawn = f->Each(yDest, bottom, *this, [&](TCanvas& c, std::int32_t top) {
    return c.StretchDIBits(xDest, static_cast<std::int32_t>(yDest - top), destWidth, destHeight, xSrc, ySrc,
                           srcWidth, srcHeight, bits, header, colors, usage, rop);
  });
  // The progress figure only grows and stops at the page's height: an image reaching row 500 on a
  // 400-row page counts as 400.
  f->rowsDrawn = std::max(f->rowsDrawn, std::min<std::int64_t>(bottom, f->g.Height));
  if (OnRows) OnRows(f->rowsDrawn, f->g.Height);
  return drawn;
}

void TPwgCanvas::NewPage() { f->EndPage(); }

void TPwgCanvas::Write(const std::function<void(const unsigned char*, std::size_t)>& write) {
  // The page in progress becomes the last page.
  f->EndPage();
  // Closing lets the writer finish its output through WriteRaster, and any error from that lands
  // in rasterError.
  cupsRasterClose(f->writer);
  f->writer = nullptr;
  f->CheckRaster(f->rasterError == 0);
  // The stream's start, then its pages, the last first when asked.
  std::vector<std::pair<std::int64_t, std::int64_t>> parts{{0, f->pageStarts.front()}};
  for (std::size_t i = 0; i < f->pageStarts.size(); ++i)
    parts.emplace_back(f->pageStarts[i], i + 1 < f->pageStarts.size() ? f->pageStarts[i + 1] : f->rasterSize);
  // The leading part stays first, and only the pages are reversed.
  if (f->form.Reverse) std::reverse(parts.begin() + 1, parts.end());
  for (const auto& [from, to] : parts)
    if (const int err = ReadRangeTo(f->raster.Handle, from, to - from, write)) f->Fail("Cannot read", err);
}

}  // namespace ie
