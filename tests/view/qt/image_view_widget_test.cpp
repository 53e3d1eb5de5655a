#include <gtest/gtest.h>

#include <QImage>

#include "image/iebitmap.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

// A view with a red image in the middle of a white background: the grabbed
// widget shows the image centred at the zoom, and the soft shadow only
// below and right of it, within the 9-pixel allowance.
TEST(ImageViewWidget, DrawsCentredZoomedImageWithSoftShadow) {
  TImageView view;
  view.SetBounds(120, 100);
  view.Loaded();
  view.SetBackground(clWhite);
  view.BackgroundStyle = iebsSoftShadow;
  ASSERT_TRUE(view.IEBitmap()->Allocate(20, 10, ie24RGB));
  view.IEBitmap()->Fill(RGBColor(255, 0, 0));
  view.IEBitmap()->SetPixels_ie24RGB(0, 0, TRGB{255, 0, 0});  // top-left pixel blue
  view.Update();
  view.SetZoom(200);

  TImageViewWidget w(view, nullptr);
  w.resize(120, 100);
  const QImage shot = w.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(120, 100));

  const QRect r = w.ImageRect();
  EXPECT_EQ(r, QRect(40, 40, 40, 20)) << "20 x 10 at 200 %, centred";
  EXPECT_EQ(shot.pixelColor(r.left(), r.top()), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixelColor(r.left() + 1, r.top() + 1), QColor(0, 0, 255)) << "pixel repeated";
  EXPECT_EQ(shot.pixelColor(r.left() + 2, r.top()), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(r.right(), r.bottom()), QColor(255, 0, 0));

  // Shadow: darker than the background just below-right, untouched above-left
  // and beyond the allowance.
  const QColor below = shot.pixelColor(r.center().x(), r.bottom() + 2);
  const QColor right = shot.pixelColor(r.right() + 2, r.center().y());
  EXPECT_LT(below.lightness(), 255);
  EXPECT_LT(right.lightness(), 255);
  EXPECT_EQ(shot.pixelColor(r.center().x(), r.top() - 6), QColor(255, 255, 255));
  EXPECT_EQ(shot.pixelColor(r.right() + 10, r.bottom() + 10), QColor(255, 255, 255));
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(255, 255, 255));

  // A solid background draws no shadow.
  view.BackgroundStyle = iebsSolid;
  const QImage plain = w.grab().toImage();
  EXPECT_EQ(plain.pixelColor(r.center().x(), r.bottom() + 2), QColor(255, 255, 255));
}

}  // namespace
}  // namespace ie

namespace ie {
namespace {

// A black and white checkerboard enlarged 4 times: plain pixel selection
// keeps only pure black and white, a smoothing filter makes greys.
TEST(ImageViewWidget, ZoomFilterChoosesSelectionOrSmoothing) {
  for (const TResampleFilter f : {rfNone, rfFastLinear}) {
    TImageView view;
    view.SetBounds(40, 40);
    view.Loaded();
    view.BorderStyle = TBorderStyle::bsNone;
    ASSERT_TRUE(view.IEBitmap()->Allocate(8, 8, ie24RGB));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t v = (x + y) % 2 ? 255 : 0;
        view.IEBitmap()->SetPixels_ie24RGB(x, y, TRGB{v, v, v});
      }
    view.Update();
    view.SetZoom(400);
    view.ZoomFilter = f;
    TImageViewWidget w(view, nullptr);
    w.resize(40, 40);
    const QImage shot = w.grab().toImage();
    int greys = 0;
    const QRect r = w.ImageRect();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const int l = qGray(shot.pixel(x, y));
        if (l != 0 && l != 255) ++greys;
      }
    if (f == rfNone)
      EXPECT_EQ(greys, 0);
    else
      EXPECT_GT(greys, 0);
  }
}

}  // namespace
}  // namespace ie
