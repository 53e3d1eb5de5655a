// The pages of the job canvases read back for the tests: PDF and
// PostScript rasterised by Ghostscript (the scheduler's own renderer), PWG
// raster read with libcups as a printer reads it, and compared with the
// raster canvas's pixels.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "print/pages/page_canvas.h"
#include "print/pages/page_writer.h"

namespace ie {
class TBitmap;
class TPwgCanvas;
}  // namespace ie

namespace ie::test {

// A page as 8-bit RGB, row after row.
struct TPage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

bool HaveGhostscript();

// The languages the pages go out in: PDF (0), PostScript of level 2 or 3.
constexpr int kLanguages[] = {0, 2, 3};

std::string LanguageName(int language);

// Every page of the document (PDF or PostScript) at `dpi`, as Ghostscript
// renders it on paper of the geometry's size (PostScript leaves that to
// the printer's setup).
std::vector<TPage> Rasterise(const std::string& document, int dpi, const TPageGeometry& paper);

std::string Document(TPageCanvas& canvas);

// A page of W x H pixels at 72 dpi: one pixel a point, from the corner.
TPageGeometry Points(int w, int h);

// A canvas of pages of the geometry in the language, its data waiting in
// the temporary folder.
std::unique_ptr<TPageCanvas> NewCanvas(const TPageGeometry& g, int language,
                                       std::int64_t strip = TPageCanvas::kStripBytes);
std::unique_ptr<TPageCanvas> NewCanvas(int w, int h, std::int64_t strip = TPageCanvas::kStripBytes);

// Pixels that differ by more than `tolerance` in a channel (a 32-bit
// `want`); -1 when the sizes differ.
int Differences(const TBitmap& want, const TPage& got, int tolerance, const std::string& what);

// A white 32-bit page of w x h pixels.
std::unique_ptr<TBitmap> WhitePage(int w, int h);

// One page of a PWG raster, as the printer reads it.
struct TRasterPage {
  cups_page_header2_t Header{};
  std::vector<std::vector<std::uint8_t>> Rows;
};

// Reads the raster with libcups, as a driverless printer's software would.
std::vector<TRasterPage> ReadRaster(const std::vector<unsigned char>& data);

std::vector<unsigned char> Written(TPwgCanvas& canvas);

// The canvas's pages (colour ones) as RGB pages of the whole sheet.
std::vector<TPage> RasterPages(TPwgCanvas& canvas);

}  // namespace ie::test
