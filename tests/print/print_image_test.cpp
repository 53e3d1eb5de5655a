// The print operations end to end: page layout onto a raster printer, the
// page preview, and the print trace.
#include "print/print_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "platform/bitmap.h"
#include "print/print_trace.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

TRGB PixelAt(TBitmap& bmp, int x, int y) {
  const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
  return TRGB{p[0], p[1], p[2]};
}

constexpr TRGB kWhite{255, 255, 255}, kBlack{0, 0, 0};

// An image whose pixel (x, y) is (x mod 256, y mod 256, 7).
std::unique_ptr<TIEBitmap> Gradient(int w, int h) {
  auto img = std::make_unique<TIEBitmap>(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img->SetPixels_ie24RGB(x, y, TRGB{std::uint8_t(x), std::uint8_t(y), 7});
  return img;
}

TEST(PrintImage, FitToPageOnARasterPrinter) {
  // The worked example at a tenth of the resolution: 8 x 11 inches at 60 dpi.
  TRasterPrinter printer(8, 11, 60, 60);
  auto img = Gradient(300, 200);
  const TPrintSource src{img.get(), 300, 300, rfFastLinear};
  PrintDocument(printer, [&] {
    PrintImage(src, &printer.Canvas(), 1, 1, 1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 0, 0, 1);
  });
  ASSERT_EQ(printer.Pages().size(), 1u);
  TBitmap& page = *printer.Pages()[0];
  ASSERT_EQ(page.Width(), 480);
  ASSERT_EQ(page.Height(), 660);
  // (60, 210) to (419, 449), 1.2 device pixels per image pixel, no filter.
  EXPECT_EQ(PixelAt(page, 60, 210), (TRGB{0, 0, 7}));
  EXPECT_EQ(PixelAt(page, 419, 449), (TRGB{299 % 256, 199, 7}));
  EXPECT_EQ(PixelAt(page, 65, 215), (TRGB{4, 4, 7}));  // 5 / 1.2 -> column 4
  EXPECT_EQ(PixelAt(page, 59, 210), kWhite);
  EXPECT_EQ(PixelAt(page, 60, 209), kWhite);
  EXPECT_EQ(PixelAt(page, 420, 449), kWhite);
  EXPECT_EQ(PixelAt(page, 419, 450), kWhite);
}

TEST(PrintImage, NoCanvasMeansTheGlobalPrinter) {
  auto* printer = new TRasterPrinter(2, 2, 10, 10);
  auto old = SetPrinter(std::unique_ptr<TPrinter>(printer));
  TIEBitmap img(1, 1, ie24RGB);
  img.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
  PrintDocument(Printer(), [&] {
    PrintImage(TPrintSource{}, nullptr, 0, 0, 0, 0, 0, 0, iesFITTOPAGESTRETCH, 0, 0, 1);
  });
  // Without an image nothing is drawn.
  TBitmap& blank = *printer->Pages()[0];
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(PixelAt(blank, x, y), kWhite);
  PrintDocument(Printer(), [&] {
    PrintImage(TPrintSource{&img, 0, 0, rfFastLinear}, nullptr, 0, 0, 0, 0, 0, 0,
               iesFITTOPAGESTRETCH, 0, 0, 1);
  });
  EXPECT_EQ(PixelAt(*printer->Pages()[0], 19, 19), (TRGB{1, 2, 3}));
  SetPrinter(std::move(old));
}

TEST(PrintImagePos, BoxInInchesAtTheCanvasResolution) {
  TRasterPrinter printer(4, 4, 10, 20);
  TIEBitmap img(1, 1, ie24RGB);
  img.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
  PrintDocument(printer, [&] {
    PrintImagePos(TPrintSource{&img, 300, 300, rfFastLinear}, printer.Canvas(), 0.5, 0.25, 0.3, 0.1, 1);
  });
  TBitmap& page = *printer.Pages()[0];
  // x 5 .. 7, y 5 .. 6.
  EXPECT_EQ(PixelAt(page, 5, 5), (TRGB{1, 2, 3}));
  EXPECT_EQ(PixelAt(page, 7, 6), (TRGB{1, 2, 3}));
  EXPECT_EQ(PixelAt(page, 8, 6), kWhite);
  EXPECT_EQ(PixelAt(page, 7, 7), kWhite);
  EXPECT_EQ(PixelAt(page, 4, 5), kWhite);
}

TEST(PreviewPrintImage, WhitePageImageAndInvertingFrame) {
  TRasterPrinter printer(8.5, 11, 600, 600);
  TIEBitmap img(600, 400, ie24RGB);
  img.Fill(RGBColor(200, 0, 0));  // red
  TBitmap dest;
  dest.SetPixelFormat(pf8bit);  // whatever it was, it comes back 24-bit
  PreviewPrintImage(TPrintSource{&img, 300, 300, rfFastLinear}, dest, 309, 328, &printer, 1, 1, 1,
                    1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 0, 0, 1);
  ASSERT_EQ(dest.PixelFormat(), pf24bit);
  ASSERT_EQ(dest.Width(), 249);
  ASSERT_EQ(dest.Height(), 323);
  const TRGB red{0, 0, 200}, inverted{255, 255, 55};
  // The image fills the width inside the frame, centred down the page.
  int top = -1, bottom = -1;
  for (int y = 0; y < 323; ++y)
    if (PixelAt(dest, 100, y) == red) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(top, 0);
  EXPECT_NEAR((top + bottom) / 2.0, 323 / 2.0, 1.5);
  int left = -1, right = -1;
  for (int x = 0; x < 249; ++x)
    if (PixelAt(dest, x, 100) == red) {
      if (left < 0) left = x;
      right = x;
    }
  EXPECT_EQ(left, 29);
  EXPECT_GE(right, 218);  // 6.586 inches at 29 dpi, truncated
  for (int y = 0; y < 323; ++y)
    for (int x = 0; x < 249; ++x) {
      const TRGB p = PixelAt(dest, x, y);
      const bool onFrame = ((x == 29 || x == 219) && y >= 29 && y <= 293) ||
                           ((y == 29 || y == 293) && x >= 29 && x <= 219);
      const bool inImage = y >= top && y <= bottom && x >= left && x <= right;
      if (onFrame)
        ASSERT_TRUE(inImage ? (p == red || p == inverted) : (p == kWhite || p == kBlack)) << x << "," << y;
      else
        ASSERT_EQ(p, inImage ? red : kWhite) << x << "," << y;
    }
  // The frame starts with a dash at its top-left corner, and inverts red.
  EXPECT_EQ(PixelAt(dest, 29, 29), kBlack);
  bool anyInverted = false;
  for (int y = top; y <= bottom; ++y) anyInverted |= PixelAt(dest, 29, y) == inverted;
  EXPECT_TRUE(anyInverted);
}

TEST(PreviewPrintImage, WithoutAnImageTheEmptyPageAndItsFrame) {
  TRasterPrinter printer(8.5, 11, 600, 600);
  TBitmap dest;
  PreviewPrintImage(TPrintSource{}, dest, 309, 328, &printer, 1, 1, 1, 1, ievpCENTER, iehpCENTER,
                    iesFITTOPAGE, 0, 0, 1);
  int black = 0;
  for (int y = 0; y < dest.Height(); ++y)
    for (int x = 0; x < dest.Width(); ++x) {
      const TRGB p = PixelAt(dest, x, y);
      ASSERT_TRUE(p == kWhite || p == kBlack);
      black += p == kBlack;
    }
  // Outline of 191 x 265 pixels, 18 of every 24 drawn.
  const int outline = 2 * (191 + 265) - 4;
  EXPECT_EQ(black, outline / 24 * 18 + std::min(outline % 24, 18));
}

// Negative areas and sizes: whatever is drawn stays inside the buffers
// (the sanitizer build checks that).
TEST(PreviewPrintImage, MarginsWiderThanThePage) {
  TRasterPrinter printer(8.5, 11, 600, 600);
  auto img = Gradient(50, 50);
  TBitmap dest;
  for (const int size : {iesNORMAL, iesFITTOPAGE, iesFITTOPAGESTRETCH, iesSPECIFIEDSIZE}) {
    PreviewPrintImage(TPrintSource{img.get(), 300, 300, rfFastLinear}, dest, 309, 328, &printer,
                      6, 8, 6, 8, ievpCENTER, iehpCENTER, size, -3, -2, 2);
    ASSERT_EQ(dest.Width(), 249) << size;
    ASSERT_EQ(dest.Height(), 323) << size;
    // White paper and the inverted dashed frame between the crossed corners.
    // The area inside the margins has no room: only the natural size, which
    // does not depend on it, still shows its 4 x 4 preview pixels.
    int black = 0, other = 0;
    for (int y = 0; y < dest.Height(); ++y)
      for (int x = 0; x < dest.Width(); ++x) {
        const std::uint8_t* p = dest.ScanLine(y) + 3 * x;
        const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        const bool isBlack = p[0] == 0 && p[1] == 0 && p[2] == 0;
        black += isBlack;
        other += !white && !isBlack;
      }
    EXPECT_EQ(other, size == iesNORMAL ? 16 : 0) << size;
    EXPECT_GT(black, 100) << size << ": the frame";
    const TRect frame = MarginFrame(PreviewGeometry(309, 328, 5100, 6600, 600, 600),
                                    TMargins{6, 8, 6, 8});
    EXPECT_GT(frame.Left, frame.Right) << "the corners cross";
  }
}

std::vector<std::string> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  const std::regex shape(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d : (.*)$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, shape)) << line;
    lines.push_back(m.size() > 1 ? m[1].str() : line);
  }
  return lines;
}

class PrintTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPrintLogFile(fFile); }
  void TearDown() override { SetPrintLogFile(""); }
  test::ScopedEnv fLocale{"LC_ALL", "C"};
  test::TempDir fDir;
  std::string fFile = fDir.File("print.log");
};

TEST_F(PrintTraceTest, ReducedImageInTwoStrips) {
  auto img = Gradient(40, 10);
  img->MinFileSize = 4 * 60 * 3;  // 20-pixel rows of 60 bytes: strips of 3
  TRasterPrinter printer(1, 1, 20, 20);
  PrintDocument(printer, [&] {
    PrintImage(TPrintSource{img.get(), 300, 300, rfFastLinear}, &printer.Canvas(),
               0, 0, 0, 0.5, ievpTOP, iehpLEFT, iesFITTOPAGE, 0, 0, 2);
  });
  const std::vector<std::string> want = {
      "TImageIO.PrintImage: begin",
      "TImageIO.PrintImageEx: begin",
      "TImageIO.PrintImageEx: setting page sizes",
      "TImageIO.PrintImagePosEx: begin",
      "TImageIO.PrintImagePosEx: calling RenderToCanvas with subsampling filter",
      "TIEBitmap.RenderToCanvas: begin",
      "TIEBitmap.RenderToCanvas: stripHeight=3",
      "TIEBitmap.RenderToCanvas: allocating 20x5",
      "TIEBitmap.RenderToCanvas: _ResampleEx",
      "TIEBitmap.RenderToCanvas: gamma",
      "TIEBitmap.RenderToCanvas: PrintPict y=0",
      "PrintPict: calling _CopyBitmaptoDIBEx",
      "_CopyBitmaptoDIBEx: begin",
      "_CopyBitmaptoDIBEx: allocate 220 bytes",
      "_CopyBitmaptoDIBEx: ie24RGB",
      "PrintPict: calling _DIBDrawTo",
      "PrintPict: calling GlobalFree",
      "TIEBitmap.RenderToCanvas: PrintPict y=3",
      "PrintPict: calling _CopyBitmaptoDIBEx",
      "_CopyBitmaptoDIBEx: begin",
      "_CopyBitmaptoDIBEx: allocate 160 bytes",
      "_CopyBitmaptoDIBEx: ie24RGB",
      "PrintPict: calling _DIBDrawTo",
      "PrintPict: calling GlobalFree",
      "TIEBitmap.RenderToCanvas: end",
      "TImageIO.PrintImagePosEx: end",
      "TImageIO.PrintImageEx: end",
      "TImageIO.PrintImage: end",
  };
  EXPECT_EQ(ReadTrace(fFile), want);
}

TEST_F(PrintTraceTest, UnfilteredPathAndConvertedFormats) {
  TIEBitmap img(2, 2, ie32RGB);
  TBitmap page;
  page.SetPixelFormat(pf24bit);
  page.SetSize(10, 10);
  PrintImagePosEx(TPrintSource{&img, 0, 0, rfFastLinear}, page.Canvas(), 10, 10, 0, 0, 0.4, 0.4, 1);
  const std::vector<std::string> want = {
      "TImageIO.PrintImagePosEx: begin",
      "TImageIO.PrintImagePosEx: calling RenderToCanvas without subsampling filter",
      "TIEBitmap.RenderToCanvas: begin",
      "TIEBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0",
      "_CopyBitmaptoDIBEx: begin",
      "_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse",
      "_CopyBitmaptoDIBEx: begin",
      "_CopyBitmaptoDIBEx: allocate 56 bytes",
      "_CopyBitmaptoDIBEx: ie24RGB",
      "TIEBitmap.RenderToCanvas: calling _DIBDrawTo",
      "TIEBitmap.RenderToCanvas: end",
      "TImageIO.PrintImagePosEx: end",
  };
  EXPECT_EQ(ReadTrace(fFile), want);
}

TEST_F(PrintTraceTest, SettingANameEmptiesTheFileAndAnEmptyNameStopsTheTrace) {
  PrintTrace("one");
  PrintTrace("two");
  EXPECT_EQ(ReadTrace(fFile), (std::vector<std::string>{"one", "two"}));
  SetPrintLogFile(fFile);
  PrintTrace("three");
  EXPECT_EQ(ReadTrace(fFile), (std::vector<std::string>{"three"}));
  SetPrintLogFile("");
  EXPECT_EQ(PrintLogFile(), "");
  PrintTrace("four");
  EXPECT_EQ(ReadTrace(fFile), (std::vector<std::string>{"three"}));
  // A name that cannot be created: no trace, no error.
  SetPrintLogFile(fDir.File("missing/print.log"));
  PrintTrace("five");
  EXPECT_FALSE(std::ifstream(fDir.File("missing/print.log")).good());
}

// A printer that cannot print to the paper's edges: the preview shows the
// whole sheet, its unprintable border shaded, and the printable area in its
// place; a printer that can shows the page as before.
TEST(PrintImage, PreviewShowsTheSheetWithItsUnprintableBorder) {
  // Letter with 0.5 inch left, 1 inch top unprintable, at 100 dpi.
  TRasterPrinter printer(8.5, 11, TPaperArea{0.5, 1, 7.5, 9.5}, 100, 100);
  const TRect sheet = printer.Sheet();
  EXPECT_EQ(sheet, (TRect{-50, -100, 800, 1000}));
  auto img = Gradient(10, 10);
  TBitmap dest;
  PreviewPrintImage(TPrintSource{img.get(), 300, 300, rfFastLinear}, dest, 175, 225, &printer, 0, 0, 0, 0,
                    ievpTOP, iehpLEFT, iesNORMAL, 0, 0, 1);
  // 8.5 x 11 inches in 170 x 220: 20 pixels an inch.
  ASSERT_EQ(dest.Width(), 170);
  ASSERT_EQ(dest.Height(), 220);
  const TRGB shade{0xDC, 0xDC, 0xDC};
  EXPECT_EQ(PixelAt(dest, 5, 5), shade);      // the unprintable corner
  EXPECT_EQ(PixelAt(dest, 5, 100), shade);    // left border
  EXPECT_EQ(PixelAt(dest, 100, 15), shade);   // top border
  EXPECT_EQ(PixelAt(dest, 100, 100), kWhite); // printable paper
  // The picture at the printable area's corner: (10, 20).
  EXPECT_NE(PixelAt(dest, 10, 21), shade);
  EXPECT_NE(PixelAt(dest, 10, 21), kWhite);
  EXPECT_EQ(PixelAt(dest, 9, 21), shade);

  // Printing to the edges: the sheet is the page, as before.
  TRasterPrinter edges(8.5, 11, 100, 100);
  EXPECT_EQ(edges.Sheet(), (TRect{0, 0, 850, 1100}));
}

}  // namespace
}  // namespace ie
