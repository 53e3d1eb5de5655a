// Image1: shows one picture stretched proportionally, anchored at its
// top-left corner, each screen pixel taking one picture pixel.
#pragma once

#include <QImage>
#include <QWidget>

namespace ie {

class TPictureBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPictureBox(QWidget* parent);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return fPicture; }
  // The rectangle the picture is drawn into.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage fPicture;
};

// Reads a picture file for the preview. Raises the bitmap reader's errors
// ("Unknown picture file extension (.%s)", the open error, "Stream read
// error", "Bitmap image is not valid"); an empty file gives a null image.
QImage ReadPreviewPicture(const std::string& fileName);

}  // namespace ie
