// Sheets of several pictures, in PDF and PostScript rasterised by
// Ghostscript and as PWG raster, are the raster canvas's sheets pixel for
// pixel; a picture repeated on a sheet is held once.
#include "print/sheet_print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "print/pages/page_canvas.h"
#include "print/pages/page_reading.h"
#include "print/pages/pdf_pages.h"
#include "print/pages/pdf_reading.h"
#include "print/pages/ps_pages.h"
#include "print/pages/pwg_canvas.h"

namespace ie {
namespace {

// A picture of w x h pixels whose every pixel differs from its
// neighbours, so that a pixel out of place shows.
std::unique_ptr<TIEBitmap> Picture(std::int32_t w, std::int32_t h, int seed) {
  auto image = std::make_unique<TIEBitmap>();
  EXPECT_TRUE(image->Allocate(w, h, ie24RGB));
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = image->GetScanLine(y);
    for (std::int32_t x = 0; x < w; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x * 37 + y * 11 + seed * 50);
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 29 + seed * 90);
      row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) * 13 + seed);
    }
  }
  return image;
}

TSheetLayout Grid(int columns, int rows, TSheetFill fill, double gap = 0.125) {
  return TSheetLayout{.Kind = skGrid, .Columns = columns, .Rows = rows, .Gap = gap, .Fill = fill};
}

TSheetLayout Photo(double w, double h, TSheetFill fill, int copies = 1, bool marks = false) {
  return TSheetLayout{
      .Kind = skPhotoSize, .PhotoWidth = w, .PhotoHeight = h, .Fill = fill, .Copies = copies, .CutMarks = marks};
}

struct TSheetCase {
  const char* name;
  TSheetLayout layout;
  double pageW, pageH;  // inches
  TMargins margins;
  int dpi;
};

// The layouts of the table, on Letter, A4 and a 4 x 6 card, at low
// resolutions so that Ghostscript is quick; the pictures are both
// enlarged (their own pixels placed) and reduced (device pixels).
const TSheetCase kCases[] = {
    {"2x2 grid, fit, Letter", Grid(2, 2, sfFit), 8.5, 11, {0.5, 0.5, 0.5, 0.5}, 40},
    {"3x2 grid, crop, no gap, A4", Grid(3, 2, sfCrop, 0), 8.27, 11.69, {0.25, 0.25, 0.25, 0.25}, 40},
    {"1x3 grid, crop, wide gap, 4x6", Grid(1, 3, sfCrop, 0.5), 4, 6, {0.1, 0.1, 0.1, 0.1}, 72},
    {"4x6 photos, fit, Letter, turned", Photo(4, 6, sfFit), 8.5, 11, {0.25, 0.25, 0.25, 0.25}, 36},
    {"3.5x5 photos, crop, A4, cut marks", Photo(3.5, 5, sfCrop, 1, true), 8.27, 11.69, {}, 36},
    {"ID photos, two copies each, crop, 4x6, cut marks", Photo(35 / 25.4, 45 / 25.4, sfCrop, 2, true), 4, 6, {},
     72},
    {"2x2 in photos, fit, three copies, Letter", Photo(2, 2, sfFit, 3), 8.5, 11, {0.5, 0.5, 0.5, 0.5}, 30},
};

// The pictures of the job, of several shapes and sizes: landscape and
// portrait, smaller and larger than their cells.
struct TPictures {
  std::vector<std::unique_ptr<TIEBitmap>> images;
  std::vector<TSheetPicture> pictures;
  TPictures() {
    const std::int32_t sizes[][2] = {{30, 20}, {17, 41}, {260, 170}, {90, 300}, {64, 64}};
    int seed = 0;
    for (const auto& s : sizes) {
      images.push_back(Picture(s[0], s[1], ++seed));
      TSheetPicture p;
      p.Source.Image = images.back().get();
      pictures.push_back(p);
    }
    // A cropped picture kept off centre.
    pictures[2].Offset = TCellOffset{-0.6, 0.3};
    pictures[3].Offset = TCellOffset{1, -1};
  }
  TSheetPictures Lookup() const {
    return [this](std::int32_t i) { return &pictures.at(static_cast<std::size_t>(i)); };
  }
};

TEST(SheetPages, EverySheetIsTheRasterCanvasSheet) {
  if (!test::HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  const TPictures pictures;
  for (const TSheetCase& c : kCases) {
    const int w = static_cast<int>(c.pageW * c.dpi), h = static_cast<int>(c.pageH * c.dpi);
    const TSheetJob job =
        PlanSheets(c.layout, c.margins, pictures.pictures.size(), PageInches(w, c.dpi), PageInches(h, c.dpi), c.dpi, c.dpi);
    ASSERT_FALSE(job.Sheets.empty()) << c.name;
    std::vector<std::unique_ptr<TBitmap>> want;
    for (std::size_t s = 0; s < job.Sheets.size(); ++s) {
      want.push_back(test::WhitePage(w, h));
      want.back()->BitmapCanvas().PixelsPerInchX = want.back()->BitmapCanvas().PixelsPerInchY = c.dpi;
      DrawSheet(job, s, pictures.Lookup(), want.back()->Canvas(), c.dpi, c.dpi, 1);
    }
    // The paper of the device pixels, so that Ghostscript's page has them.
    const double paperW = w * 72.0 / c.dpi, paperH = h * 72.0 / c.dpi;
    const TPageGeometry g{paperW, paperH, 0, 0, w, h, c.dpi, c.dpi};
    for (int language : test::kLanguages) {
      const auto canvas = test::NewCanvas(g, language);
      for (std::size_t s = 0; s < job.Sheets.size(); ++s) {
        if (s > 0) canvas->NewPage();
        PrintSheet(job, s, pictures.Lookup(), canvas.get(), 1);
      }
      const std::vector<test::TPage> pages = test::Rasterise(test::Document(*canvas), c.dpi, g);
      ASSERT_EQ(pages.size(), job.Sheets.size()) << c.name;
      for (std::size_t s = 0; s < pages.size(); ++s)
        EXPECT_EQ(test::Differences(*want[s], pages[s], 0,
                                    std::string(c.name) + ", sheet " + std::to_string(s + 1) + ", " +
                                        test::LanguageName(language)),
                  0);
    }
    const test::TempDir dir;
    TPwgCanvas pwg(TPwgPageGeometry{paperW, paperH, w, h, 0, 0, w, h, c.dpi}, TPwgForm{}, dir.Path().string(),
                   "the test's raster", 7);
    for (std::size_t s = 0; s < job.Sheets.size(); ++s) {
      if (s > 0) pwg.NewPage();
      PrintSheet(job, s, pictures.Lookup(), &pwg, 1);
    }
    const std::vector<test::TPage> pages = test::RasterPages(pwg);
    ASSERT_EQ(pages.size(), job.Sheets.size()) << c.name;
    for (std::size_t s = 0; s < pages.size(); ++s)
      EXPECT_EQ(test::Differences(*want[s], pages[s], 0,
                                  std::string(c.name) + ", sheet " + std::to_string(s + 1) + ", PWG raster"),
                0);
  }
}

// Six copies of one JPEG on a sheet go into the file once: at its own
// size, as its own data; reduced to ID photos, as one image of device
// pixels.
TEST(SheetPages, APictureRepeatedOnASheetIsHeldOnce) {
  TImageIO io;
  io.LoadFromFile(IE_TEST_PICTURES "/detail_400x300.jpg");
  ASSERT_NE(io.Params().Encoded, nullptr);
  TSheetPicture picture;
  picture.Source = io.PrintSource();
  const struct {
    const char* name;
    TSheetLayout layout;
    int dpi;
    const char* filter;
  } cases[] = {
      // Cells of 400 x 300 device pixels: the picture at its own size.
      {"2 x 1.5 in at 200 dpi", Photo(2, 1.5, sfCrop, 6), 200, "/DCTDecode"},
      {"ID photos at 100 dpi", Photo(35 / 25.4, 45 / 25.4, sfCrop, 6, true), 100, "/FlateDecode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSheetLayout layout = c.layout;
    layout.Gap = 0;
    const TSheetJob job = PlanSheets(layout, {}, 1, 4, 6, c.dpi, c.dpi);
    ASSERT_EQ(job.Sheets.size(), 1u);
    const TPageGeometry g{4 * 72, 6 * 72, 0, 0, 4 * c.dpi, 6 * c.dpi, c.dpi, c.dpi};
    const auto canvas = test::NewCanvas(g, 0);
    PrintSheet(job, 0, [&](std::int32_t) { return &picture; }, canvas.get(), 1);
    const std::string pdf = test::Document(*canvas);
    const std::vector<test::TStoredImage> stored = test::StoredImages(pdf);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].filter, c.filter);
    if (std::string(c.filter) == "/DCTDecode") {
      const std::size_t jpeg = io.Params().Encoded->Jpeg.size();
      EXPECT_LT(pdf.size(), jpeg + 4096) << "the JPEG is " << jpeg << " bytes";
    }
    // PostScript of level 3 keeps the picture for the page and places it
    // six times; level 2 has no such stream and repeats it.
    for (const int level : {2, 3}) {
      const auto ps = test::NewCanvas(g, level);
      PrintSheet(job, 0, [&](std::int32_t) { return &picture; }, ps.get(), 1);
      const std::string text = test::Document(*ps);
      std::size_t held = 0, placed = 0;
      for (std::size_t at = 0; (at = text.find("filter >> image", at)) != std::string::npos; ++at) ++placed;
      for (std::size_t at = 0; (at = text.find("/ReusableStreamDecode", at)) != std::string::npos; ++at) ++held;
      EXPECT_EQ(placed, 6u) << "level " << level;
      EXPECT_EQ(held, level == 3 ? 1u : 0u) << "level " << level;
    }
  }
}

}  // namespace
}  // namespace ie
