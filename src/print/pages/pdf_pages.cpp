/*
 * Builds a PDF job by writing each page's drawing as PDF content-stream text in memory and handing
 * finished pages and their images to a TPdfDocument. Errors from that document become EPrinter.
 * The constructor opens the first page, EndPage closes one page and opens the next, and Write adds
 * the page in progress as the last page before the document is written out.
 */
#include "print/pages/pdf_pages.h"

#include "print/printer.h"
#include "print/pages/pdf_document.h"

namespace ie {

namespace {

// What the PDF document reports (std::runtime_error, as qpdf's side can
// only throw that) as the printer's error; our own go on as they are.
template <typename F>
auto AsPrinterError(F&& f, const std::string& context = {}) {
  // The Exception clause comes before the std::exception one, so the program's own errors pass
  // through unchanged rather than being wrapped.
  try {
    return f();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    // The context goes in front of the message, as in "Cannot make the PDF page: " followed by
    // what the document reported.
    throw EPrinter(context + e.what());
  }
}

}  // namespace

TPdfPages::TPdfPages(const TPageGeometry& geometry, const std::string& title, const std::string& creator,
                     const std::string& folder, const std::string& shown)
    : fGeometry(geometry),
      fDocument(AsPrinterError([&] { return std::make_unique<TPdfDocument>(title, creator, folder, shown); })) {
  // Drawing calls only ever append to fContent, so a page must already be open before the first
  // Fill or Place.
  StartPage();
}

TPdfPages::~TPdfPages() = default;

void TPdfPages::StartPage() {
  // Assigning rather than appending drops the content of the page just handed over. The "q" here
  // is matched by the "Q" added when the page is finished.
  fContent = "q " + PageTransform(fGeometry) + " cm\n";
}

void TPdfPages::Fill(TColor color, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  fContent += ColorNumbers(color) + " rg " + RectNumbers(x, y, w, h) + " re f\n";
}

void TPdfPages::Place(const TPageImage& image, const std::array<double, 6>& m, std::int64_t cx, std::int64_t cy,
                      std::int64_t cw, std::int64_t ch) {
  const std::string name = AsPrinterError([&] { return fDocument->AddImage(image); });
  // The clip and matrix sit inside their own q/Q pair, so neither reaches the drawing that
  // follows.
  fContent += "q " + RectNumbers(cx, cy, cw, ch) + " re W n " + MatrixNumbers(m) + " cm " + name + " Do Q\n";
}

void TPdfPages::EndPage() {
  // The added "Q" closes the state saved in StartPage.
  AsPrinterError([&] { fDocument->AddPage(fGeometry.PaperWidth, fGeometry.PaperHeight, fContent + "Q\n"); },
                 "Cannot make the PDF page: ");
  StartPage();
}

void TPdfPages::Write(const std::function<void(const unsigned char*, std::size_t)>& write) {
  AsPrinterError([&] {
    // The page in progress goes in as the last page before the document is written.
    fDocument->AddPage(fGeometry.PaperWidth, fGeometry.PaperHeight, fContent + "Q\n");
    fContent.clear();
    fDocument->Write(write);
  });
}

}  // namespace ie
