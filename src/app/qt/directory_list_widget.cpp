/*
 * Shows a TDirectoryListBox model in a Qt list and sends user input back to it. The constructor
 * hooks the model's OnItemsChanged to SyncFromModel, which rebuilds every item from the model's
 * text, kind and indent. A private delegate then paints each row from the kind and indent kept in
 * custom data roles. Mouse and key events call the model's Select, Activate, Backspace and
 * TypeChar instead of Qt's own selection, so the current row comes from the model.
 */
#include "app/qt/directory_list_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/qt/error_box.h"

namespace ie {
namespace {

// Roles above Qt::UserRole carry each item's kind and indent from SyncFromModel to the delegate's
// paint.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIndentRole = Qt::UserRole + 2;

// Draws an item: background, the 16 x 15 folder picture at the item's
// indent, the text 4 pixels after it.
class TFolderDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    const bool selected = opt.state & QStyle::State_Selected;
    p->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
    const int indent = index.data(kIndentRole).toInt();
    const auto kind = static_cast<TDirItemKind>(index.data(kKindRole).toInt());
    // The 16 x 15 picture is centred in height: in a 20-pixel row whose top is 0 it starts at (20
    // - 15) / 2 = 2.
    const QRect pic(opt.rect.left() + indent, opt.rect.top() + (opt.rect.height() - 15) / 2, 16, 15);
    DrawFolder(p, pic, kind);
    p->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
    p->setFont(opt.font);
    // The text starts past the picture plus a 4-pixel gap, so an indent of 8 puts it 28 pixels
    // from the row's left edge.
    const QRect textRect(opt.rect.left() + 16 + indent + 4, opt.rect.top(), opt.rect.width(),
                         opt.rect.height());
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
  }

  QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(opt, index);
    // A row is the font's height, or 16 pixels if that is larger, so the 15-pixel picture always
    // fits; with uniform item sizes this one hint sets every row.
    s.setHeight(std::max(opt.fontMetrics.height(), 16));
    return s;
  }

 private:
  static void DrawFolder(QPainter* p, const QRect& r, TDirItemKind kind) {
    // save and restore keep the pen, brush and antialiasing set here from reaching the text that
    // paint draws next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    const QColor body = kind == TDirItemKind::Closed ? QColor(230, 190, 80) : QColor(250, 215, 110);
    p->setPen(QColor(140, 100, 20));
    p->setBrush(body);
    p->drawRect(r.left(), r.top() + 3, 14, 10);          // body
    p->drawRect(r.left(), r.top() + 1, 6, 2);            // tab
    // Every kind but Closed gets the lighter body and the open flap; only Current also gets the
    // blue mark.
    if (kind != TDirItemKind::Closed) {                  // open flap
      p->setBrush(QColor(255, 235, 160));
      const QPoint flap[] = {QPoint(r.left() + 3, r.top() + 6), QPoint(r.left() + 15, r.top() + 6),
                             QPoint(r.left() + 12, r.top() + 13), QPoint(r.left(), r.top() + 13)};
      p->drawPolygon(flap, 4);
    }
    if (kind == TDirItemKind::Current) {                 // the current folder is marked
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(40, 90, 200));
      p->drawRect(r.left() + 6, r.top() + 8, 4, 3);
    }
    p->restore();
  }
};

}  // namespace

TDirectoryListWidget::TDirectoryListWidget(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setFrameShape(QFrame::Box);
  // The delegate has the widget as its parent, so Qt deletes it with the widget.
  setItemDelegate(new TFolderDelegate(this));
  // The clock gives TypeChar the milliseconds elapsed since the widget was built.
  fClock.start();
  fModel.OnItemsChanged = [this] { SyncFromModel(); };
  // One sync here shows whatever the model already holds before any change is reported.
  SyncFromModel();
}

void TDirectoryListWidget::SyncFromModel() {
  // Signals stay blocked while the list is cleared and refilled, so the rebuild and setCurrentRow
  // emit no Qt selection signals.
  const QSignalBlocker block(this);
  clear();
  const auto& items = fModel.Items();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto* it = new QListWidgetItem(QString::fromStdString(fModel.DrawText(i)), this);
    it->setData(kKindRole, static_cast<int>(items[static_cast<size_t>(i)].Kind));
    it->setData(kIndentRole, fModel.Indent(i));
  }
  // A negative ItemIndex means no current item, and the row is left as clear() left it.
  if (fModel.ItemIndex() >= 0) {
    setCurrentRow(fModel.ItemIndex());
    scrollToItem(item(fModel.ItemIndex()));
  }
}

void TDirectoryListWidget::showEvent(QShowEvent* e) {
  QListWidget::showEvent(e);
  // If Shown raises, RunHandler shows the error box and the widget stays shown.
  RunHandler([this] { fModel.Shown(); });
}

void TDirectoryListWidget::mousePressEvent(QMouseEvent* e) {
  // A press below the last item gives row -1 and only takes focus; the base handler is never
  // called, so Qt does no selecting of its own.
  const int row = indexAt(e->position().toPoint()).row();
  setFocus(Qt::MouseFocusReason);
  if (e->button() == Qt::LeftButton && row >= 0) fModel.Select(row);
}

void TDirectoryListWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  const int row = indexAt(e->position().toPoint()).row();
  if (e->button() == Qt::LeftButton && row >= 0) RunHandler([this, row] { fModel.Activate(row); });
}

void TDirectoryListWidget::keyPressEvent(QKeyEvent* e) {
  // The arrow keys pass ItemIndex minus or plus one as it stands, so Up on row 0 asks Select(-1).
  const int cur = fModel.ItemIndex();
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      RunHandler([this, cur] { fModel.Activate(cur); });
      return;
    case Qt::Key_Up: fModel.Select(cur - 1); return;
    case Qt::Key_Down: fModel.Select(cur + 1); return;
    case Qt::Key_Home: fModel.Select(0); return;
    case Qt::Key_End: fModel.Select(count() - 1); return;
    case Qt::Key_Backspace: fModel.Backspace(); return;
    default: break;
  }
  const QString text = e->text();
  // Only a single printable character goes to the model, byte by byte as UTF-8, so a non-ASCII
  // letter arrives as several chars with the same time.
  if (text.size() == 1 && text[0].isPrint()) {
    for (char c : text.toStdString()) fModel.TypeChar(c, fClock.elapsed());
    return;
  }
  // Keys not handled above get QListWidget's own handling.
  QListWidget::keyPressEvent(e);
}

}  // namespace ie
