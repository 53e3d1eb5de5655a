// An up-down control: two arrow buttons stacked, which report only the
// direction of each click. It is tied to no edit and keeps no position.
#pragma once

#include <QWidget>

class QToolButton;

namespace ie {

class TUpDown : public QWidget {
  Q_OBJECT

 public:
  explicit TUpDown(QWidget* parent);

  QToolButton* UpButton() const { return fUp; }
  QToolButton* DownButton() const { return fDown; }

 signals:
  // true for the up arrow, false for the down arrow; held buttons repeat.
  void clicked(bool up);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QToolButton* fUp;
  QToolButton* fDown;
};

}  // namespace ie
