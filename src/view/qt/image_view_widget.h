// Paints a TImageView: its image at the view's zoom, centred while smaller
// than the widget, over the view's background style. It only draws; the
// view itself lives in the core.
#pragma once

#include <QImage>
#include <QWidget>

namespace ie {

class TImageView;
class TIEBitmap;

class TImageViewWidget : public QWidget {
  Q_OBJECT

 public:
  TImageViewWidget(TImageView& view, QWidget* parent);
  ~TImageViewWidget() override;

  TImageView& View() { return fView; }
  // Where the image is drawn at the current zoom, in widget coordinates.
  QRect ImageRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TImageView& fView;
};

// A copy of a container's pixels as a Qt image (opaque colour; 1-bit as
// black and white, palettes expanded).
QImage ToQImage(TIEBitmap& bmp);

}  // namespace ie
