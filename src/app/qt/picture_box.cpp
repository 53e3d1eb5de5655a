#include "app/qt/picture_box.h"

#include <vector>

#include <QPainter>

#include "app/preview_bitmap.h"
#include "app/preview_rules.h"
#include "io/wide_file_stream.h"
#include "platform/sysutils.h"

namespace ie {

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::SetPicture(const QImage& picture) {
  fPicture = picture;
  update();
}

QRect TPictureBox::PictureRect() const {
  const TPreviewRect r = PreviewPlacement(fPicture.width(), fPicture.height(), width(), height());
  return QRect(0, 0, r.Width, r.Height);
}

void TPictureBox::paintEvent(QPaintEvent*) {
  if (fPicture.isNull()) return;  // the panel's background shows
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Alpha is ignored: the picture is drawn as opaque colour.
  p.drawImage(PictureRect(), fPicture.format() == QImage::Format_ARGB32
                                 ? fPicture.convertToFormat(QImage::Format_RGB32)
                                 : fPicture);
}

}  // namespace ie

namespace ie {

QImage ReadPreviewPicture(const std::string& fileName) {
  if (PictureKindForFile(fileName) != TPictureKind::Bitmap) {
    QImage other(QString::fromStdString(fileName));
    if (other.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    return other;
  }
  TIEWideFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  std::vector<std::uint8_t> bytes(static_cast<size_t>(stream.Size()));
  stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  const TPreviewLayout layout = CheckPreviewBitmap(bytes);
  if (layout.empty) return QImage();
  QImage img = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
  if (img.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
  return img;
}

}  // namespace ie
