/*
 * Draws an image view with Qt. For the widget's lifetime the view's repaint callback is bound to
 * update(), and resizes pass to the view as its bounds. Each paint converts the whole container to
 * a QImage and draws it into ImageRect over the view's background colour, with an optional soft
 * shadow. ToQImage expands any pixel format row by row to RGB, and returns a null image when the
 * container is empty or a row fails to convert.
 */
#include "view/qt/image_view_widget.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/iebitmap.h"
#include "image/pixel_convert.h"
#include "view/image_view.h"

namespace ie {

QImage ToQImage(TIEBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0) return QImage();
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return out;
  std::vector<TRGB> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    if (!RowTo24RGB(bmp.PixelFormat(), bmp.GetScanLine(y), w, bmp.PaletteBuffer(),
                    bmp.PaletteLength(), row.data()))
      return QImage();
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) dst[x] = qRgb(row[x].r, row[x].g, row[x].b);
  }
  return out;
}

TImageViewWidget::TImageViewWidget(TImageView& view, QWidget* parent) : QWidget(parent), fView(view) {
  // paintEvent fills the whole rectangle first, so Qt need not erase it beforehand.
  setAttribute(Qt::WA_OpaquePaintEvent);
  fView.OnRepaint = [this] { update(); };
}

TImageViewWidget::~TImageViewWidget() { fView.OnRepaint = nullptr; }

void TImageViewWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fView.SetBounds(e->size().width(), e->size().height());
}

QRect TImageViewWidget::ImageRect() const {
  TIEBitmap* bmp = const_cast<TImageView&>(fView).IEBitmap();
  const double z = fView.Zoom() / 100.0;
  const int w = static_cast<int>(std::lround(bmp->Width() * z));
  const int h = static_cast<int>(std::lround(bmp->Height() * z));
  int x = 0, y = 0;
  if (fView.Center) {
    // The max with 0 pins an image larger than the widget to the top-left corner instead of giving
    // it a negative offset.
    x = std::max(0, (width() - w) / 2);
    y = std::max(0, (height() - h) / 2);
  }
  return QRect(x, y, w, h);
}

void TImageViewWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TColor c = fView.Background();
  const QColor bg(GetRValue(c), GetGValue(c), GetBValue(c));
  p.fillRect(rect(), bg);
  const QImage img = ToQImage(*fView.IEBitmap());
  if (img.isNull()) return;
  const QRect r = ImageRect();
  if (fView.BackgroundStyle == iebsSoftShadow) {
    // A shadow that fades over the view's allowance, offset down and right.
    const int depth = TImageView::kSoftShadow;
    for (int i = depth; i >= 1; --i) {
      // Layers run from the widest, i = 9 (offset 4, alpha 10/9 + 6 = 7), to the narrowest, i = 1
      // (offset 0, alpha 90/9 + 6 = 16). Their overlap darkens toward the image.
      const int alpha = 90 * (depth - i + 1) / depth;
      p.fillRect(r.translated(i / 2, i / 2).adjusted(-i / 2, -i / 2, i / 2, i / 2),
                 QColor(0, 0, 0, alpha / depth + 6));
    }
  }
  const bool smooth = fView.ZoomFilter != rfNone && fView.ZoomFilter != rfNearest;
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth && fView.Zoom() != 100);
  p.drawImage(r, img);
}

}  // namespace ie
