// The page canvas's pages, PDF and PostScript, rasterised by Ghostscript
// (the scheduler's own renderer), are the raster canvas's pixels, and hold
// each picture in its narrowest exact form.
#include "print/pages/page_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../../common/temp_dir.h"
#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "platform/encoded_picture.h"
#include "print/printer.h"
#include "print/pages/pdf_pages.h"
#include "print/pages/page_reading.h"
#include "print/pages/pdf_reading.h"
#include "print/pages/ps_pages.h"
#include "print/pages/random_dib.h"
#include "print/render_to_canvas.h"

namespace ie {
namespace {

using test::TDib;

using test::Differences;
using test::Document;
using test::HaveGhostscript;
using test::kLanguages;
using test::LanguageName;
using test::NewCanvas;
using test::Points;
using test::Rasterise;
using test::TPage;
using test::WhitePage;

struct TStretch {
  const char* name;
  int dibW, dibH;
  std::int32_t x, y, w, h;      // destination
  std::int32_t sx, sy, sw, sh;  // source rectangle
  std::optional<TRect> clip;    // the canvas's
};

TEST(PageCanvas, PagesAreTheRasterCanvasPixels) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  constexpr int W = 61, H = 47;
  const TStretch cases[] = {
      {"enlarged", 7, 5, 3, 4, 23, 17, 0, 0, 7, 5},
      {"enlarged three times", 7, 5, 3, 4, 21, 15, 0, 0, 7, 5},
      {"twice across, four times down", 9, 6, 1, 2, 18, 24, 0, 0, 9, 6},
      {"reduced", 40, 30, 2, 1, 13, 11, 0, 0, 40, 30},
      {"wider and shorter", 20, 6, 5, 2, 9, 19, 0, 0, 20, 6},
      {"one to one", 33, 21, 10, 9, 33, 21, 0, 0, 33, 21},
      {"past every edge", 30, 25, -9, -7, 80, 62, 0, 0, 30, 25},
      {"twice, past every edge", 40, 30, -9, -7, 80, 60, 0, 0, 40, 30},
      {"source part", 30, 25, 4, 6, 40, 30, 3, 5, 17, 11},
      {"source part twice", 30, 25, 4, 6, 34, 22, 3, 5, 17, 11},
      {"source part one to one", 30, 25, -2, 5, 17, 11, 3, 5, 17, 11},
      {"one to one past the edges", 90, 70, -7, -9, 90, 70, 0, 0, 90, 70},
      {"enlarged, clipped", 7, 5, 3, 4, 23, 17, 0, 0, 7, 5, TRect{5, 6, 20, 15}},
      {"enlarged three times, clipped", 7, 5, 3, 4, 21, 15, 0, 0, 7, 5, TRect{4, 5, 13, 40}},
      {"reduced, clipped", 40, 30, 2, 1, 13, 11, 0, 0, 40, 30, TRect{4, 3, 12, 9}},
      {"one to one past the edges, clipped", 90, 70, -7, -9, 90, 70, 0, 0, 90, 70, TRect{-3, 10, 50, 100}},
  };
  // One document a language, kind of DIB and strip size, a page a case.
  for (int language : kLanguages)
  for (int bits : {1, 4, 8, 24, 32})
    for (bool topDown : {false, true})
      // Strips of 5 rows; of one row, and a picture's own pixels in bands
      // of two rows or one where the pages band them; the usual.
      for (std::int64_t strip : {std::int64_t{W * 4 * 5}, std::int64_t{4 * 7 * 2}, TPageCanvas::kStripBytes}) {
        const auto canvasOwner = NewCanvas(Points(W, H), language, strip);
        TPageCanvas& canvas = *canvasOwner;
        std::vector<std::unique_ptr<TBitmap>> want;
        for (const TStretch& c : cases) {
          if (!want.empty()) canvas.NewPage();
          const TDib dib(c.dibW, c.dibH, bits, topDown);
          const TRGBQuad* colors = dib.colors.empty() ? nullptr : dib.colors.data();
          want.push_back(WhitePage(W, H));
          want.back()->Canvas().ClipRect = canvas.ClipRect = c.clip;
          const int wantRows = want.back()->Canvas().StretchDIBits(
              c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits, dib.header, colors, DIB_RGB_COLORS, SRCCOPY);
          EXPECT_EQ(canvas.StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits, dib.header,
                                         colors, DIB_RGB_COLORS, SRCCOPY),
                    wantRows)
              << c.name;
        }
        const std::vector<TPage> pages = Rasterise(Document(canvas), 72, Points(W, H));
        ASSERT_EQ(pages.size(), std::size(cases));
        for (std::size_t i = 0; i < pages.size(); ++i)
          EXPECT_EQ(Differences(*want[i], pages[i], 0,
                                std::string(cases[i].name) + ", " + LanguageName(language) + ", " +
                                    std::to_string(bits) + " bits" +
                                    (topDown ? ", top-down" : "") + ", strips of " + std::to_string(strip)),
                    0);
      }
}

TEST(PageCanvas, FillsAndOutlinesAsTheRasterCanvas) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  constexpr int W = 64, H = 40;
  for (int language : kLanguages) {
  const auto want = WhitePage(W, H);
  const auto pdfOwner = NewCanvas(Points(W, H), language);
  TPageCanvas& pdf = *pdfOwner;
  for (TCanvas* canvas : {static_cast<TCanvas*>(&want->Canvas()), static_cast<TCanvas*>(&pdf)}) {
    canvas->Brush = TBrush{RGBColor(200, 30, 90), bsSolid};
    canvas->FillRect(TRect{-3, 20, 30, 60});
    canvas->Brush = TBrush{RGBColor(10, 180, 40), bsSolid};
    canvas->Pen = TPen{RGBColor(20, 40, 250), pmCopy, psDash, 1};
    canvas->Rectangle(-10, -5, 70, 33);
    canvas->Brush = TBrush{RGBColor(10, 180, 40), bsClear};
    canvas->Pen = TPen{RGBColor(20, 40, 250), pmCopy, psSolid, 1};
    canvas->Rectangle(40, 30, 5, 6);
  }
  const std::vector<TPage> pages = Rasterise(Document(pdf), 72, Points(W, H));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(Differences(*want, pages[0], 0, "fills, " + LanguageName(language)), 0);
  }
}

// What the file holds of each picture, in the order drawn.
using TStored = test::TStoredImage;

using test::StoredImages;

// Pictures fitted to a page at 600 dpi, enlarged by factors that are not
// whole: their own pixels, placed off the grid by a fraction of a pixel,
// must still make the raster canvas's page across thousands of columns.
TEST(PageCanvas, LargeEnlargementsMakeTheRasterCanvasPixels) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  constexpr int W = 3907, H = 2931;
  const TStretch cases[] = {
      {"600 x 400 to 3900 x 2600", 600, 400, 3, 5, 3900, 2600, 0, 0, 600, 400},
      {"2000 x 1500 to 3900 x 2925", 2000, 1500, 7, 6, 3900, 2925, 0, 0, 2000, 1500},
      {"a lattice too fine: 1999 x 1499 to 3901 x 2923", 1999, 1499, 0, 1, 3901, 2923, 0, 0, 1999, 1499},
  };
  // A 600 dpi page, rendered at 600 dpi, as a printer's.
  const TPageGeometry geometry{W * 0.12, H * 0.12, 0, 0, W, H, 600, 600};
  for (int language : kLanguages) {
  const auto canvas = NewCanvas(geometry, language);
  std::vector<std::unique_ptr<TBitmap>> want;
  for (const TStretch& c : cases) {
    if (!want.empty()) canvas->NewPage();
    const TDib dib(c.dibW, c.dibH, 24, true);
    want.push_back(WhitePage(W, H));
    want.back()->Canvas().StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits, dib.header, nullptr,
                                        DIB_RGB_COLORS, SRCCOPY);
    canvas->StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits, dib.header, nullptr, DIB_RGB_COLORS,
                          SRCCOPY);
  }
  const std::string document = Document(*canvas);
  if (language == 0) {
    // The first two hold the picture's own pixels, the last device pixels.
    const std::vector<TStored> stored = StoredImages(document);
    ASSERT_GE(stored.size(), 3u);
    EXPECT_EQ(stored[0].width, 600);
    EXPECT_EQ(stored[1].width, 2000);
    EXPECT_EQ(stored[2].width, 3901);
  }
  const std::vector<TPage> pages = Rasterise(document, 600, geometry);
  ASSERT_EQ(pages.size(), std::size(cases));
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_EQ(Differences(*want[i], pages[i], 0, std::string(cases[i].name) + ", " + LanguageName(language)), 0);
  }
}

// PostScript that the scheduler's filters can read page by page: short
// lines, a comment only where one is meant (a title cannot start one, nor
// can image data), its pages counted at the end; images compressed as the
// level allows.
TEST(PageCanvas, PostScriptKeepsToItsStructure) {
  const TPageGeometry g = Points(300, 200);
  const TDib photo(150, 100, 24, false);
  for (int language : {2, 3}) {
    TPageCanvas canvas(g, std::make_unique<TPsPages>(g, language, "a\n%%Page: 9 9\n(b)\\ \xC3\xA9", "", "/tmp", "x"));
    for (int page = 0; page < 2; ++page) {
      if (page) canvas.NewPage();
      // Once reduced (device pixels), once at its own pixels.
      canvas.StretchDIBits(0, 0, page ? 300 : 100, page ? 200 : 66, 0, 0, 150, 100, photo.bits, photo.header,
                           nullptr, DIB_RGB_COLORS, SRCCOPY);
    }
    const std::string doc = Document(canvas);
    const std::string what = LanguageName(language);
    std::istringstream in(doc);
    std::vector<std::string> comments;
    std::size_t lines = 0, longest = 0;
    for (std::string line; std::getline(in, line); ++lines) {
      longest = std::max(longest, line.size());
      if (!line.empty() && line[0] == '%') comments.push_back(line.substr(0, line.find(':')));
    }
    EXPECT_LE(longest, 255u) << what;
    const std::vector<std::string> want = {
        "%!PS-Adobe-3.0", "%%Creator", "%%Title", "%%BoundingBox", "%%HiResBoundingBox", "%%LanguageLevel",
        "%%DocumentData", "%%Pages", "%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup",
        "%%EndSetup", "%%Page", "%%BeginPageSetup", "%%EndPageSetup", "%%PageTrailer", "%%Page",
        "%%BeginPageSetup", "%%EndPageSetup", "%%PageTrailer", "%%Trailer", "%%Pages", "%%EOF"};
    EXPECT_EQ(comments, want) << what;
    EXPECT_GT(lines, 300u) << what;
    // Data lines that would have started as a comment, moved on a space.
    EXPECT_NE(doc.find("\n %"), std::string::npos) << what;
    EXPECT_NE(doc.find("%%Title: (a\\012%%Page: 9 9\\012\\(b\\)\\\\ \\303\\251)\n"), std::string::npos) << what;
    EXPECT_NE(doc.find("%%Trailer\n%%Pages: 2\n%%EOF\n"), std::string::npos) << what;
    EXPECT_EQ(doc.find("/FlateDecode") != std::string::npos, language == 3) << what;
    EXPECT_EQ(doc.find("/LZWDecode") != std::string::npos, language == 2) << what;
    if (HaveGhostscript()) {
      const auto want = WhitePage(300, 200);
      want->Canvas().StretchDIBits(0, 0, 300, 200, 0, 0, 150, 100, photo.bits, photo.header, nullptr,
                                   DIB_RGB_COLORS, SRCCOPY);
      const std::vector<TPage> pages = Rasterise(doc, 72, g);
      ASSERT_EQ(pages.size(), 2u) << what;
      EXPECT_EQ(Differences(*want, pages[1], 0, what), 0);
    }
  }
}

// The text of a comment's string read back: escapes undone; false when
// `text` is not "(...)" of whole escapes.
bool Unescaped(const std::string& text, std::string& out) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  out.clear();
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;  // an escape cut short
    const char next = text[i + 1];
    if (next >= '0' && next <= '7') {
      if (i + 4 >= text.size()) return false;
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += next;
      ++i;
    }
  }
  return true;
}

// A long title of the bytes that grow most when escaped: the line stays
// within PostScript's 255 characters, cut at a whole escape, keeping as
// much of the title as fits.
// A reduced picture tells how its page goes while its strip is made and
// written, not once the strip is on the page: a long job's window shows
// in time and answers. The rows told never go back.
TEST(PageCanvas, AReductionTellsHowItGoesWithinItsStrip) {
  const auto canvas = NewCanvas(Points(1200, 1000), 0);
  std::vector<std::int64_t> told;
  canvas->OnRows = [&](std::int64_t rows, std::int64_t total) {
    EXPECT_EQ(total, 1000);
    told.push_back(rows);
  };
  TIEBitmap picture;
  ASSERT_TRUE(picture.Allocate(3000, 2500, ie24RGB));
  picture.Fill(128);
  RenderToCanvas(picture, *canvas, 0, 0, 1200, 1000, rfFastLinear, 1);
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), 1000);
  // One strip of 1000 rows: told as it is made, in pieces, and again
  // while its image is written.
  EXPECT_GE(std::count_if(told.begin(), told.end(), [](std::int64_t r) { return r > 0 && r < 1000; }), 3)
      << ::testing::PrintToString(told);
  EXPECT_GE(std::count(told.begin(), told.end(), 1000), 2) << ::testing::PrintToString(told);
}

TEST(PageCanvas, PostScriptTitleLineStaysWithinTheLimit) {
  const std::string e = "\xC3\xA9";
  std::string accents, mixed;
  for (int i = 0; i < 120; ++i) accents += e;
  for (int i = 0; i < 100; ++i) mixed += "a(\xFF";
  for (const std::string& title : {std::string(240, '('), accents, std::string(300, '\xFF'), mixed,
                                   std::string(300, '\\'), std::string(300, 'x')}) {
    TPageCanvas canvas(Points(10, 10), std::make_unique<TPsPages>(Points(10, 10), 3, title, title, "/tmp", "x"));
    const std::string doc = Document(canvas);
    for (const std::string key : {"%%Title: ", "%%Creator: "}) {
      const std::size_t at = doc.find("\n" + key);
      ASSERT_NE(at, std::string::npos) << key;
      const std::string line = doc.substr(at + 1, doc.find('\n', at + 1) - at - 1);
      EXPECT_LE(line.size(), 255u) << line;
      EXPECT_GE(line.size(), 250u) << line;  // no more cut than a whole escape needs
      std::string back;
      EXPECT_TRUE(Unescaped(line.substr(key.size()), back)) << line;
      EXPECT_EQ(title.substr(0, back.size()), back) << line;
    }
  }
}

TEST(PageCanvas, PostScriptInAFolderThatIsNotThereIsTheOutputsError) {
  try {
    TPsPages pages(Points(10, 10), 3, "t", "", "/nonexistent/folder", "file \"/nonexistent/folder/a.ps\"");
    ADD_FAILURE() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"/nonexistent/folder/a.ps\". ", 0), 0u) << e.what();
  }
}

// A 24-bit DIB of w x h from a function of (x, y) to 0xRRGGBB.
template <typename F>
TDib Painted(int w, int h, F colour) {
  TDib dib(w, h, 24, true);
  const std::int64_t row = *DibRowBytes(w, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = colour(x, y);
      std::uint8_t* p = dib.bits.data() + y * row + 3 * x;
      p[0] = static_cast<std::uint8_t>(c), p[1] = static_cast<std::uint8_t>(c >> 8), p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return dib;
}

// Smooth blots of ink whose edges never repeat: as a scan, which CCITT
// codes by how each edge moves from the row above.
std::uint32_t Blots(int x, int y) {
  const double v = std::sin(x * 0.31) + std::sin(y * 0.23) + std::sin((x + y) * 0.171) + std::sin((x - 2 * y) * 0.0713);
  return v > 1.2 ? 0u : 0xFFFFFFu;
}

TEST(PageCanvas, EachPictureInItsNarrowestForm) {
  constexpr int W = 400, H = 300;
  const auto text = Blots;
  struct TCase {
    const char* name;
    TDib dib;
    std::int32_t w, h;  // drawn at
    TStored stored;
  };
  const TCase cases[] = {
      {"black and white marks, twice", Painted(100, 80, text), 200, 160, {100, 80, "/DeviceGray", 1, "/CCITTFaxDecode"}},
      {"black and white stripes, one to one", Painted(100, 80, [](int x, int) { return x % 2 ? 0u : 0xFFFFFFu; }), 100, 80,
       {100, 80, "/DeviceGray", 1, "/FlateDecode"}},
      {"256 greys", Painted(256, 10, [](int x, int) { return 0x010101u * x; }), 256, 10, {256, 10, "/DeviceGray", 8, "/FlateDecode"}},
      {"three greys", Painted(30, 10, [](int x, int) { return 0x404040u * (x % 3); }), 60, 20, {30, 10, "/DeviceGray", 8, "/FlateDecode"}},
      {"three colours", Painted(90, 30, [](int x, int) { return x < 30 ? 0xFF0000u : x < 60 ? 0x00FF00u : 0x123456u; }), 270, 90,
       {90, 30, "/DeviceRGB", 8, "/FlateDecode"}},
      {"a palette of 200", Painted(200, 20, [](int x, int) { return (x * 2654435761u) & 0xFFFFFFu; }), 200, 20,
       {200, 20, "/DeviceRGB", 8, "/FlateDecode"}},
      {"photograph", TDib(120, 90, 24, false), 240, 180, {120, 90, "/DeviceRGB", 8, "/FlateDecode"}},
      {"16 colours through a palette, 1.5 times", TDib(40, 40, 4, false), 60, 60, {40, 40, "/DeviceRGB", 8, "/FlateDecode"}},
      {"reduced", TDib(40, 40, 24, false), 30, 30, {30, 30, "/DeviceRGB", 8, "/FlateDecode"}},
  };
  for (const TCase& c : cases) {
    const auto canvasOwner = NewCanvas(W, H);
    TPageCanvas& canvas = *canvasOwner;
    const TRGBQuad* colors = c.dib.colors.empty() ? nullptr : c.dib.colors.data();
    const std::int32_t sw = c.dib.header.biWidth, sh = std::abs(c.dib.header.biHeight);
    canvas.StretchDIBits(5, 5, c.w, c.h, 0, 0, sw, sh, c.dib.bits, c.dib.header, colors, DIB_RGB_COLORS, SRCCOPY);
    const std::vector<TStored> stored = StoredImages(Document(canvas));
    ASSERT_EQ(stored.size(), 1u) << c.name;
    EXPECT_EQ(stored[0], c.stored) << c.name;
  }
}

// A scan's black and white, which goes in as CCITT G4 data, prints as the
// raster canvas draws it in every language.
TEST(PageCanvas, BlackAndWhiteInCcittPrintsAsTheRasterCanvas) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  constexpr int W = 220, H = 170;
  const TDib scan = Painted(100, 80, Blots);
  for (int language : kLanguages) {
    const auto want = WhitePage(W, H);
    const auto canvas = NewCanvas(Points(W, H), language);
    for (TCanvas* c : {static_cast<TCanvas*>(&want->Canvas()), static_cast<TCanvas*>(canvas.get())})
      c->StretchDIBits(7, 5, 200, 160, 0, 0, 100, 80, scan.bits, scan.header, nullptr, DIB_RGB_COLORS, SRCCOPY);
    const std::string document = Document(*canvas);
    EXPECT_NE(document.find("/CCITTFaxDecode"), std::string::npos) << LanguageName(language);
    const std::vector<TPage> pages = Rasterise(document, 72, Points(W, H));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Differences(*want, pages[0], 0, "G4, " + LanguageName(language)), 0);
  }
}

// The EXIF segment that gives `orientation`, put after the start of image.
std::string WithOrientation(const std::string& jpeg, int orientation) {
  const std::string tiff = std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 19) +
                           static_cast<char>(orientation) + std::string("\0\0\0\0\0\0", 6);
  const std::string body = std::string("Exif\0\0", 6) + tiff;
  const std::size_t n = body.size() + 2;
  return jpeg.substr(0, 2) + "\xFF\xE1" + static_cast<char>(n >> 8) + static_cast<char>(n & 0xFF) + body + jpeg.substr(2);
}

TEST(PageCanvas, AJpegGoesInAsItsOwnDataTurnedAsLoaded) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const test::TempDir dir;
  const std::string rgb = test::ReadFile(IE_TEST_PICTURES "/rgb.jpg");
  constexpr int W = 200, H = 200;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    TImageIO io;
    io.LoadFromFile(dir.Write("o.jpg", WithOrientation(rgb, orientation)));
    ASSERT_FALSE(io.Aborting()) << orientation;
    ASSERT_NE(io.Params().Encoded, nullptr) << orientation;
    const std::int32_t w = io.IEBitmap()->Width(), h = io.IEBitmap()->Height();
    // Twice and one and a half times the size, from (3, 4).
    for (const double scale : {2.0, 1.5})
      for (int language : kLanguages) {
        const auto want = WhitePage(W, H);
        const auto pdfOwner = NewCanvas(Points(W, H), language);
        TPageCanvas& pdf = *pdfOwner;
        for (TCanvas* canvas : {static_cast<TCanvas*>(&want->Canvas()), static_cast<TCanvas*>(&pdf)})
          io.PrintImagePosEx(*canvas, 72, 72, 3.0 / 72, 4.0 / 72, scale * w / 72, scale * h / 72, 1);
        const std::string file = Document(pdf);
        const std::string what = "orientation " + std::to_string(orientation) + ", " + std::to_string(scale) +
                                 " times, " + LanguageName(language);
        if (language == 0) {
          const std::vector<TStored> stored = StoredImages(file);
          ASSERT_EQ(stored.size(), 1u);
          EXPECT_EQ(stored[0].filter, "/DCTDecode") << what;
          EXPECT_EQ(stored[0].width, orientation >= 5 ? h : w) << what;
        } else {
          EXPECT_NE(file.find("/DCTDecode filter"), std::string::npos) << what;
        }
        // Decoders may round a level apart.
        EXPECT_EQ(Differences(*want, Rasterise(file, 72, Points(W, H)).at(0), 1, what), 0);
      }
  }
}

TEST(PageCanvas, AJpegWhosePixelsChangedGoesInAsPixels) {
  TImageIO io;
  io.LoadFromFile(IE_TEST_PICTURES "/rgb.jpg");
  ASSERT_NE(io.Params().Encoded, nullptr);
  const auto drawn = [&](double gamma, double scale) {
    const auto pdfOwner = NewCanvas(400, 400);
    TPageCanvas& pdf = *pdfOwner;
    io.PrintImagePosEx(pdf, 72, 72, 0, 0, scale * io.IEBitmap()->Width() / 72,
                       scale * io.IEBitmap()->Height() / 72, gamma);
    return StoredImages(Document(pdf)).at(0).filter;
  };
  EXPECT_EQ(drawn(1, 1), "/DCTDecode");
  EXPECT_EQ(drawn(1, 1.5), "/DCTDecode");
  // Gamma, a reduction, and an edit all change what prints.
  EXPECT_EQ(drawn(1.8, 1), "/FlateDecode");
  EXPECT_EQ(drawn(1, 0.75), "/FlateDecode");
  io.IEBitmap()->GetScanLine(0)[0] ^= 1;
  EXPECT_EQ(drawn(1, 1), "/FlateDecode");
}

TEST(PageCanvas, OnlyAJpegOfItsOwnColoursIsKept) {
  // A profile, CMYK and a reduced decode give pixels that are not the data's.
  for (const char* name : {"icc.jpg", "cmyk.jpg", "grey.jpg", "progressive_1024.jpg"}) {
    TImageIO io;
    io.LoadFromFile(std::string(IE_TEST_PICTURES "/") + name);
    const bool own = std::string(name) == "grey.jpg" || std::string(name) == "progressive_1024.jpg";
    EXPECT_EQ(io.Params().Encoded != nullptr, own) << name;
  }
  TImageIO io;
  io.LoadFromFile(IE_TEST_PICTURES "/rgb8.png");
  EXPECT_EQ(io.Params().Encoded, nullptr);
}

}  // namespace
}  // namespace ie
