/*
 * Shows a preview picture and reads one from a file. TPictureBox keeps one QImage and paints it
 * scaled, at the size PreviewPlacement gives, from the widget's top-left corner.
 * ReadPreviewPicture reads files that are not bitmaps through QImage, blending any alpha over
 * white. It reads bitmaps in two steps: it first checks the header bytes against the file size
 * with CheckPreviewBitmap, and only then decodes them with the program's own BMP decoder. A masked
 * bitmap is composited onto paper, and a two-colour bitmap is redrawn in its own palette.
 */
#include "app/qt/picture_box.h"

#include <cerrno>
#include <string>
#include <vector>

#include <QPainter>

#include "app/preview_bitmap.h"
#include "app/preview_rules.h"
#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/on_paper.h"
#include "image/ieparams.h"
#include "io/bmp_decoder.h"
#include "io/progress.h"
#include "platform/sysutils.h"
#include "platform/wide_file_stream.h"
#include "view/qt/image_view_widget.h"

namespace ie {

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::SetPicture(const QImage& picture) {
  fPicture = picture;
  update();
}

QRect TPictureBox::PictureRect() const {
  // Only the width and height come from PreviewPlacement; the origin stays at 0,0, so the picture
  // always hangs from the top-left and the rest of the widget is left unpainted.
  const TPreviewRect r = PreviewPlacement(fPicture.width(), fPicture.height(), width(), height());
  return QRect(0, 0, r.Width, r.Height);
}

void TPictureBox::paintEvent(QPaintEvent*) {
  if (fPicture.isNull()) return;  // the panel's background shows
  QPainter p(this);
  // Scaling is nearest-pixel, so the pixels keep their hard edges.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(PictureRect(), fPicture);
}

}  // namespace ie

namespace ie {

QImage ReadPreviewPicture(const std::string& fileName) {
  if (PictureKindForFile(fileName) != TPictureKind::Bitmap) {
    QImage other(QString::fromStdString(fileName));
    if (other.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    if (!other.hasAlphaChannel()) return other;
    // As it prints: blended over white paper.
    QImage onPaper(other.size(), QImage::Format_RGB32);
    onPaper.fill(Qt::white);
    // The temporary painter ends at the semicolon, so the blending is finished before onPaper is
    // returned.
    QPainter(&onPaper).drawImage(0, 0, other);
    return onPaper;
  }
  TIEWideFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  const std::int64_t size = stream.Size();
  std::uint8_t head[kPreviewHeadBytes] = {};
  // A file shorter than the head buffer gives fewer bytes; got carries the real count, so the
  // check never sees the zero padding.
  const auto got = static_cast<std::size_t>(stream.Read(head, static_cast<std::int64_t>(sizeof head)));
  const TPreviewLayout layout =
      CheckPreviewBitmap(std::span<const std::uint8_t>(head, got), static_cast<std::uint64_t>(size));
  // The head check decides the empty case from the head bytes and the file size alone, before any
  // decoding.
  if (layout.empty) return QImage();

  // The layout is sound: decode it the way the program loads bitmaps.
  stream.SetPosition(0);
  TIEBitmap image;
  TIOParamsVals params(nullptr);
  // The decoder may set this flag through progress.Aborting; it is read after the call.
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TIEMask> mask;
  DecodeBmpStream(stream, image, 0, params, progress, false, false, mask, false);
  if (aborting || image.IsEmpty()) {
    // The only refusal left is an image too large to hold.
    throw EInvalidGraphic("System Error.  Code: " + std::to_string(ENOMEM) + ".\r\n" +
                          SysErrorMessage(ENOMEM));
  }
  if (mask) {
    // The alpha the program's own load keeps, shown as it prints.
    image.AlphaChannel()->CopyFromTIEMask(mask.get());
    TIEBitmap onPaper;
    // When compositing does not apply or fails, the picture falls through and is shown without its
    // paper.
    if (ShowsPaper(image) && CompositeOnPaper(image, onPaper)) return ToQImage(onPaper);
  }
  QImage picture = ToQImage(image);
  // A two-colour bitmap shows its own colours, not black and white.
  if (image.PixelFormat() == ie1g && params.ColorMapCount() == 2) {
    const auto& cm = params.ColorMap();
    // Either way, a bright converted pixel shows white when the map holds white and black: with
    // {white, black} it takes cm[0], and with {black, white} it takes cm[1]. With {red, blue},
    // bright pixels become blue and dark ones red.
    const bool inverted = cm[0] == TRGB{255, 255, 255} && cm[1] == TRGB{0, 0, 0};
    const TRGB on = inverted ? cm[0] : cm[1];
    const TRGB off = inverted ? cm[1] : cm[0];
    for (int y = 0; y < picture.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) {
        const TRGB c = qRed(row[x]) != 0 ? on : off;
        row[x] = qRgb(c.r, c.g, c.b);
      }
    }
  }
  return picture;
}

}  // namespace ie
