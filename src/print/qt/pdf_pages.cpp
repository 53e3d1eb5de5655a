/*
 * Builds each page's content as a text stream of PDF operators and hands pages and images to a
 * TPdfDocument. The constructor opens the document and starts the first page. Fill and Place
 * append operators, EndPage adds the page and starts the next, and Write adds the page in progress
 * before writing the document out. Document errors become EPrinter.
 */
#include "print/qt/pdf_pages.h"

#include "print/printer.h"
#include "print/qt/pdf_document.h"

namespace ie {

namespace {

// What the PDF document reports (std::runtime_error, as qpdf's side can
// only throw that) as the printer's error; our own go on as they are.
template <typename F>
auto AsPrinterError(F&& f, const std::string& context = {}) {
  try {
    return f();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw EPrinter(context + e.what());
  }
}

std::string Rect(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + " re";
}

}  // namespace

TPdfPages::TPdfPages(const TPdfPageGeometry& geometry, const std::string& title, const std::string& creator,
                     const std::string& folder, const std::string& shown)
    : fGeometry(geometry),
      fDocument(AsPrinterError([&] { return std::make_unique<TPdfDocument>(title, creator, folder, shown); })) {
  StartPage();
}

TPdfPages::~TPdfPages() = default;

void TPdfPages::StartPage() {
  // Device pixels from the printable area's top-left corner, y down.
  const TPdfPageGeometry& g = fGeometry;
  // Maps device pixels to points and flips y: at 300 dpi each pixel is 0.24 points, with the
  // origin at PaperHeight - Top. The opening q is closed by the "Q" that EndPage and Write append.
  fContent = "q " + PageNumber(72.0 / g.DpiX) + " 0 0 " + PageNumber(-72.0 / g.DpiY) + " " + PageNumber(g.Left) +
             " " + PageNumber(g.PaperHeight - g.Top) + " cm\n";
}

void TPdfPages::Fill(TColor color, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  fContent += PageNumber(GetRValue(color) / 255.0) + " " + PageNumber(GetGValue(color) / 255.0) + " " +
              PageNumber(GetBValue(color) / 255.0) + " rg " + Rect(x, y, w, h) + " f\n";
}

void TPdfPages::Place(const TPdfImage& image, const std::array<double, 6>& m, std::int64_t cx, std::int64_t cy,
                      std::int64_t cw, std::int64_t ch) {
  const std::string name = AsPrinterError([&] { return fDocument->AddImage(image); });
  // Clips to the device rectangle, then m maps the image's unit square onto the page. The q and Q
  // keep the clip and matrix to this one image.
  fContent += "q " + Rect(cx, cy, cw, ch) + " W n ";
  for (double v : m) fContent += PageNumber(v) + " ";
  fContent += "cm " + name + " Do Q\n";
}

void TPdfPages::EndPage() {
  AsPrinterError([&] { fDocument->AddPage(fGeometry.PaperWidth, fGeometry.PaperHeight, fContent + "Q\n"); },
                 "Cannot make the PDF page: ");
  // Each page's stream needs its own q and transform.
  StartPage();
}

void TPdfPages::Write(const std::function<void(const unsigned char*, std::size_t)>& write) {
  AsPrinterError([&] {
    fDocument->AddPage(fGeometry.PaperWidth, fGeometry.PaperHeight, fContent + "Q\n");
    fContent.clear();
    fDocument->Write(write);
  });
}

}  // namespace ie
