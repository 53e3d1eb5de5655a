/*
 * Builds the control from two auto-repeating arrow buttons that split its height, and turns their
 * clicks and the Up and Down keys into one clicked(bool) signal.
 */
#include "app/qt/up_down.h"

#include <QKeyEvent>
#include <QToolButton>

namespace ie {
namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
  auto* b = new QToolButton(parent);
  b->setArrowType(arrow);
  b->setAutoRepeat(true);
  // The arrows never take focus, so focus stays on the control, which gets it by Tab and handles
  // the arrow keys itself.
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), fUp(MakeArrow(this, Qt::UpArrow)), fDown(MakeArrow(this, Qt::DownArrow)) {
  setFocusPolicy(Qt::TabFocus);
  connect(fUp, &QToolButton::clicked, this, [this] { emit clicked(true); });
  connect(fDown, &QToolButton::clicked, this, [this] { emit clicked(false); });
}

void TUpDown::resizeEvent(QResizeEvent*) {
  // An odd height gives the extra pixel to the lower button: 21 makes 10 above and 11 below.
  const int upper = height() / 2;
  fUp->setGeometry(0, 0, width(), upper);
  fDown->setGeometry(0, upper, width(), height() - upper);
}

void TUpDown::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    emit clicked(e->key() == Qt::Key_Up);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace ie
