/*
 * Shows a TFileListBox model in a multi-selection QListWidget whose selection is written only from
 * the model. SyncFromModel runs on the model's OnItemsChanged and copies the model's chosen rows
 * and current row into Qt's selection model. The mouse and key handlers turn modifiers into a
 * TSelectHow and call the model's Click, Release, KeySelect and similar methods inside RunHandler,
 * so their errors reach the error box. The model's OnBusy switches a wait cursor on and off.
 */
#include "app/qt/file_list_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "app/qt/error_box.h"

namespace ie {

TFileListWidget::TFileListWidget(QWidget* parent) : QListWidget(parent) {
  // The model decides what is chosen; the view only shows it.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setFrameShape(QFrame::Box);
  fClock.start();
  fModel.OnItemsChanged = [this] { SyncFromModel(); };
  // setOverrideCursor stacks, so the cursor comes back only once each true has had its false.
  fModel.OnBusy = [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
}

void TFileListWidget::SyncFromModel() {
  const QSignalBlocker block(this);
  const auto& items = fModel.Items();
  // The items are rebuilt only when the count differs, so a change of choice alone keeps the
  // existing items.
  if (count() != static_cast<int>(items.size())) {
    clear();
    for (const auto& name : items) addItem(QString::fromStdString(name));
  }
  QItemSelection chosen;
  // Each chosen row becomes a one-cell range, and ClearAndSelect replaces Qt's whole selection
  // with them.
  for (int row : fModel.Selected()) chosen.select(model()->index(row, 0), model()->index(row, 0));
  selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
  if (fModel.ItemIndex() >= 0) {
    // NoUpdate moves the current row without touching the selection just set.
    setCurrentRow(fModel.ItemIndex(), QItemSelectionModel::NoUpdate);
    scrollToItem(item(fModel.ItemIndex()));
  } else {
    setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  }
}

namespace {

// Ctrl toggles, Shift extends, as in any file manager's list.
TSelectHow ClickHow(Qt::KeyboardModifiers m) {
  // Shift is tested first, so Ctrl+Shift extends.
  if (m & Qt::ShiftModifier) return TSelectHow::Extend;
  if (m & Qt::ControlModifier) return TSelectHow::Toggle;
  return TSelectHow::Only;
}

// With a key, Ctrl moves only the current item.
TSelectHow KeyHow(Qt::KeyboardModifiers m) {
  if (m & Qt::ShiftModifier) return TSelectHow::Extend;
  if (m & Qt::ControlModifier) return TSelectHow::Keep;
  return TSelectHow::Only;
}

}  // namespace

void TFileListWidget::showEvent(QShowEvent* e) {
  QListWidget::showEvent(e);
  RunHandler([this] { fModel.Shown(); });
}

void TFileListWidget::mousePressEvent(QMouseEvent* e) {
  const int row = indexAt(e->position().toPoint()).row();
  setFocus(Qt::MouseFocusReason);
  const TSelectHow how = ClickHow(e->modifiers());
  if (e->button() == Qt::LeftButton && row >= 0) RunHandler([this, row, how] { fModel.Click(row, how); });
}

void TFileListWidget::mouseReleaseEvent(QMouseEvent* e) {
  const int row = indexAt(e->position().toPoint()).row();
  // Release is passed even when row is -1, as when the button comes up away from any item.
  if (e->button() == Qt::LeftButton) RunHandler([this, row] { fModel.Release(row); });
}

void TFileListWidget::mouseMoveEvent(QMouseEvent* e) {
  // Dragging would choose items behind the model's back.
  if (e->buttons() == Qt::NoButton) QListWidget::mouseMoveEvent(e);
}

void TFileListWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const int row = indexAt(e->position().toPoint()).row();
  if (e->button() == Qt::LeftButton && row >= 0) RunHandler([this, row] { fModel.DoubleClick(row); });
}

int TFileListWidget::PageRows() const {
  const int h = sizeHintForRow(0);
  // The number of rows that fit the viewport, at least 1: a 300-pixel viewport with 18-pixel rows
  // gives 16; when sizeHintForRow(0) is not positive, the result is 1.
  return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

void TFileListWidget::keyPressEvent(QKeyEvent* e) {
  if (e->matches(QKeySequence::SelectAll)) {
    RunHandler([this] { fModel.SelectAll(); });
    return;
  }
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  if (ctrl && e->key() == Qt::Key_Space) {
    RunHandler([this] { fModel.ToggleCurrent(); });
    return;
  }
  const int cur = fModel.ItemIndex();
  const int last = static_cast<int>(fModel.Items().size()) - 1;
  // -2 means no move key, because -1 can be a real target: Up on row 0 gives -1, and such targets
  // go to KeySelect unchanged.
  int target = -2;
  switch (e->key()) {
    case Qt::Key_Up: target = cur < 0 ? 0 : cur - 1; break;
    case Qt::Key_Down: target = cur + 1; break;
    // Page moves go one row less than a page, so the old row stays in view: with 16 rows per page,
    // from row 20 PageUp goes to 5 and PageDown to 35.
    case Qt::Key_PageUp: target = cur - (PageRows() - 1); break;
    case Qt::Key_PageDown: target = (cur < 0 ? 0 : cur) + (PageRows() - 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    case Qt::Key_Backspace:
      RunHandler([this] { fModel.Backspace(); });
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      RunHandler([this] { fModel.Activate(); });
      return;
    default: break;
  }
  if (target != -2) {
    const TSelectHow how = KeyHow(e->modifiers());
    RunHandler([this, target, how] { fModel.KeySelect(target, how); });
    return;
  }
  const QString text = e->text();
  if (text.size() == 1 && text[0].isPrint()) {
    const std::string s = text.toStdString();
    const std::int64_t now = fClock.elapsed();
    // The lambda runs before RunHandler returns, so s, taken by reference, still exists; every
    // UTF-8 byte of the character is passed with the same time.
    RunHandler([this, &s, now] {
      for (char c : s) fModel.TypeChar(c, now);
    });
    return;
  }
  QListWidget::keyPressEvent(e);
}

}  // namespace ie
