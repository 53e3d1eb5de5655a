// The input/output object's print operations: which image and which
// resolution they print with.
#include <gtest/gtest.h>

#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

// Just enough of a view: a container (or none) and a resolution.
class TPrintView : public TIEViewLink {
 public:
  TIEBitmap* IEBitmap() override { return fHasContainer ? &fBitmap : nullptr; }
  TBitmap* Bitmap() override { return nullptr; }
  void LockUpdate() override {}
  void UnLockUpdate() override {}
  void UnLockUpdateEx() override {}
  void Update() override {}
  void ImageChange() override {}
  void SetDPIX(std::int32_t v) override { fDpiX = v ? v : fDpiX; }
  void SetDPIY(std::int32_t v) override { fDpiY = v ? v : fDpiY; }
  std::int32_t DPIX() override { return fDpiX; }
  std::int32_t DPIY() override { return fDpiY; }
  TColor Background() override { return clWhite; }
  TBitmapChangeHandle RegisterBitmapChangeEvent(TBitmapChangeEvent) override { return 1; }
  void RemoveBitmapChangeEvent(TBitmapChangeHandle) override {}

  TIEBitmap fBitmap;
  bool fHasContainer = true;
  std::int32_t fDpiX = 300, fDpiY = 300;
};

// The printed box of a black image on a white page: width and height.
std::pair<int, int> InkExtent(TBitmap& page) {
  int w = 0, h = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x)
      if (page.ScanLine(y)[3 * x] == 0) {
        w = std::max(w, x + 1);
        h = std::max(h, y + 1);
      }
  return {w, h};
}

std::pair<int, int> PrintNatural(TImageIO& io) {
  TRasterPrinter printer(5, 5, 100, 100);
  PrintDocument(printer, [&] {
    io.PrintImage(&printer.Canvas(), 0, 0, 0, 0, ievpTOP, iehpLEFT, iesNORMAL, 0, 0, 1);
  });
  return InkExtent(*printer.Pages()[0]);
}

TEST(ImageIOPrint, AttachedViewsResolutionDecidesTheNaturalSize) {
  TPrintView view;
  ASSERT_TRUE(view.fBitmap.Allocate(300, 300, ie24RGB));
  view.fBitmap.Fill(clBlack);
  TImageIO io;
  io.SetAttachedImageView(&view);
  view.fDpiX = 150;
  view.fDpiY = 300;
  EXPECT_EQ(PrintNatural(io), (std::pair{200, 100}));
  // Not the parameters' own resolution while a view is attached.
  io.Params().SetDpiX(600);
  view.fDpiX = 150;
  EXPECT_EQ(PrintNatural(io), (std::pair{200, 100}));
  io.SetAttachedImageView(nullptr);
}

TEST(ImageIOPrint, WithoutAViewTheParametersResolution) {
  TImageIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(300, 300, ie24RGB));
  io.IEBitmap()->Fill(clBlack);
  io.Params().SetDpiX(100);
  io.Params().SetDpiY(1);  // 1 or less: the printer's own
  EXPECT_EQ(PrintNatural(io), (std::pair{300, 300}));
  io.Params().SetDpiY(200);
  EXPECT_EQ(PrintNatural(io), (std::pair{300, 150}));
  EXPECT_EQ(io.PrintingFilterOnSubsampling, rfFastLinear);
  EXPECT_TRUE(io.ResetPrinter);
}

TEST(ImageIOPrint, AnEmptyImagePrintsNothingButPreviewsThePage) {
  TImageIO io;
  EXPECT_EQ(PrintNatural(io), (std::pair{0, 0}));
  TRasterPrinter printer(8.5, 11, 600, 600);
  TBitmap dest;
  io.PreviewPrintImage(dest, 309, 328, &printer, 1, 1, 1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE,
                       0, 0, 1);
  EXPECT_EQ(dest.Width(), 249);
  EXPECT_EQ(dest.ScanLine(29)[3 * 29], 0);      // the frame's corner
  EXPECT_EQ(dest.ScanLine(100)[3 * 100], 255);  // white paper inside
}

}  // namespace
}  // namespace ie
