/*
 * Turns the job canvases' output back into pixels for the tests. PDF and PostScript go through a
 * Ghostscript command into PPM files, which are parsed here; PWG raster is fed from memory to
 * libcups. Both end as TPage, 8-bit RGB row by row, which Differences compares pixel by pixel with
 * a 32-bit reference bitmap. Canvases come from NewCanvas and are drained with Written or
 * Document, each of which calls the canvas's Write.
 */
#include "print/pages/page_reading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "../../common/temp_dir.h"
#include "platform/bitmap.h"
#include "print/pages/pdf_pages.h"
#include "print/pages/ps_pages.h"
#include "print/pages/pwg_canvas.h"

namespace ie::test {

namespace {

// Read position in a byte vector held by reference; the vector must outlive the libcups stream
// that reads through it.
struct TBytes {
  const std::vector<unsigned char>& Data;
  std::size_t At = 0;
};

// libcups read callback: hands out at most `size` bytes from At onwards and returns 0 once all are
// consumed, which ends the stream. Example: with 10 bytes left and a size of 4096, it copies 10.
ssize_t ReadBytes(void* context, unsigned char* buffer, size_t size) {
  auto& b = *static_cast<TBytes*>(context);
  const std::size_t n = std::min(size, b.Data.size() - b.At);
  std::memcpy(buffer, b.Data.data() + b.At, n);
  b.At += n;
  return static_cast<ssize_t>(n);
}

}  // namespace

// Reads the raster with libcups, as a driverless printer's software would.
std::vector<TRasterPage> ReadRaster(const std::vector<unsigned char>& data) {
  TBytes bytes{data};
  cups_raster_t* r = cupsRasterOpenIO(ReadBytes, &bytes, CUPS_RASTER_READ);
  std::vector<TRasterPage> pages;
  TRasterPage page;
  // Each header read that succeeds starts a page. The same TRasterPage is refilled after being
  // moved out, since the header read and assign overwrite both its members.
  while (cupsRasterReadHeader2(r, &page.Header)) {
    // One buffer per row of cupsBytesPerLine bytes, as each cupsRasterReadPixels call below fills
    // one whole line.
    page.Rows.assign(page.Header.cupsHeight, std::vector<std::uint8_t>(page.Header.cupsBytesPerLine));
    // A short read records a failure, but the loop goes on, so later checks still run on the rows
    // already read.
    for (auto& row : page.Rows)
      if (cupsRasterReadPixels(r, row.data(), page.Header.cupsBytesPerLine) == 0) ADD_FAILURE() << "cut short";
    pages.push_back(std::move(page));
  }
  cupsRasterClose(r);
  return pages;
}

std::vector<unsigned char> Written(TPwgCanvas& canvas) {
  std::vector<unsigned char> out;
  // Write may hand the output over in several pieces; each is appended in order.
  canvas.Write([&](const unsigned char* p, std::size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}

// An exit status of 0 from `gs --version` means Ghostscript can be run from the shell's search
// path; its output is discarded.
bool HaveGhostscript() { return std::system("gs --version >/dev/null 2>&1") == 0; }

std::string LanguageName(int language) {
  // 0 names PDF; any other value is taken as a PostScript level, so 3 gives "PostScript level 3".
  return language == 0 ? "PDF" : "PostScript level " + std::to_string(language);
}

// Every page of the document (PDF or PostScript) at `dpi`, as Ghostscript
// renders it on paper of the geometry's size (PostScript leaves that to
// the printer's setup).
std::vector<TPage> Rasterise(const std::string& document, int dpi, const TPageGeometry& paper) {
  const test::TempDir dir;
  const std::string in = dir.Write("page.doc", document);
  const std::string out = dir.File("page-%d.ppm");
  // FIXEDMEDIA with the device size in points keeps Ghostscript to the geometry's paper, whatever
  // the document asks for. Each page goes to its own binary PPM, numbered from 1 by %d.
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                              " -dFIXEDMEDIA -dDEVICEWIDTHPOINTS=" + std::to_string(paper.PaperWidth) +
                              " -dDEVICEHEIGHTPOINTS=" + std::to_string(paper.PaperHeight) + " -o '" + out +
                              "' '" + in + "'";
  // A failing command is reported, but reading continues and picks up whatever pages were written.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<TPage> pages;
  // Pages are read until the first file number that cannot be opened.
  for (int n = 1;; ++n) {
    std::ifstream f(dir.File("page-" + std::to_string(n) + ".ppm"), std::ios::binary);
    if (!f) break;
    std::string magic, token;
    int fields[3], got = 0;
    f >> magic;
    // After the magic word, the PPM header gives width, height and maximum value. A token starting
    // with # begins a comment, and the rest of its line is skipped.
    while (got < 3 && f >> token) {
      if (token[0] == '#') {
        std::getline(f, token);
        continue;
      }
      fields[got++] = std::stoi(token);
    }
    // Consumes the single whitespace byte that ends the header, just before the raw pixels.
    f.get();
    TPage page{fields[0], fields[1], {}};
    // Three bytes a pixel, as ppmraw writes them with a maximum of 255; a page of 340 x 440 reads
    // 448800 bytes.
    page.rgb.resize(static_cast<std::size_t>(3 * page.width * page.height));
    f.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
    pages.push_back(std::move(page));
  }
  return pages;
}

std::string Document(TPageCanvas& canvas) {
  std::string pdf;
  canvas.Write([&](const unsigned char* d, std::size_t n) { pdf.append(reinterpret_cast<const char*>(d), n); });
  return pdf;
}

// A page of W x H pixels at 72 dpi: one pixel a point, from the corner.
TPageGeometry Points(int w, int h) { return TPageGeometry{double(w), double(h), 0, 0, w, h, 72, 72}; }

// A canvas of pages of the geometry in the language, its data waiting in
// the temporary folder.
std::unique_ptr<TPageCanvas> NewCanvas(const TPageGeometry& g, int language, std::int64_t strip) {
  std::unique_ptr<TPageWriter> pages;
  // Language 0 is PDF; any other value is passed on as the PostScript level.
  if (language == 0) pages = std::make_unique<TPdfPages>(g, "test", "", "/tmp", "the test's file");
  else pages = std::make_unique<TPsPages>(g, language, "test", "", "/tmp", "the test's file");
  return std::make_unique<TPageCanvas>(g, std::move(pages), strip);
}

std::unique_ptr<TPageCanvas> NewCanvas(int w, int h, std::int64_t strip) {
  // The geometry form with Points(w, h): PDF, one pixel a point.
  return NewCanvas(Points(w, h), 0, strip);
}

// Pixels that differ by more than `tolerance` in a channel.
int Differences(const TBitmap& want, const TPage& got, int tolerance, const std::string& what) {
  EXPECT_EQ(got.width, want.Width()) << what;
  EXPECT_EQ(got.height, want.Height()) << what;
  // A pixel comparison needs equal sizes, so -1 is returned after the failures above.
  if (got.width != want.Width() || got.height != want.Height()) return -1;
  int differ = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const std::uint8_t* p = const_cast<TBitmap&>(want).ScanLine(y) + 4 * x;
      const std::uint8_t* q = got.rgb.data() + 3 * (static_cast<std::size_t>(y) * got.width + x);
      // The reference's four-byte pixels are read in reverse channel order: byte 2 is compared
      // with red and byte 0 with blue, and the fourth byte is not read.
      if (std::abs(q[0] - p[2]) > tolerance || std::abs(q[1] - p[1]) > tolerance ||
          std::abs(q[2] - p[0]) > tolerance) {
        // Only the first differing pixel is reported, to keep the log short; the count covers all
        // of them.
        if (differ++ == 0) ADD_FAILURE() << what << ": first difference at " << x << "," << y;
      }
    }
  return differ;
}

std::unique_ptr<TBitmap> WhitePage(int w, int h) {
  auto page = std::make_unique<TBitmap>();
  page->SetPixelFormat(pf32bit);
  page->SetSize(w, h);
  // The whole page is filled, so every pixel holds the canvas's fill.
  page->BitmapCanvas().FillRect(TRect{0, 0, w, h});
  return page;
}

std::vector<TPage> RasterPages(TPwgCanvas& canvas) {
  std::vector<TPage> pages;
  for (const TRasterPage& r : ReadRaster(Written(canvas))) {
    TPage page{static_cast<int>(r.Header.cupsWidth), static_cast<int>(r.Header.cupsHeight), {}};
    // Only the first 3 x width bytes of each row are kept, taking the pages as 8-bit RGB at three
    // bytes a pixel.
    for (const auto& row : r.Rows) page.rgb.insert(page.rgb.end(), row.begin(), row.begin() + 3 * page.width);
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace ie::test
