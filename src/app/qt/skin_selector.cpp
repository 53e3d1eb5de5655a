/*
 * Binds a skin manager to a combo box that lists its entries and applies a choice immediately.
 * Both the box's key handler and the popup grid turn keys into a TSelectorKey and ask
 * SelectorKeyTarget for the target index. Without the popup, the chosen entry is applied at once;
 * in the grid, only the highlighted row moves. Refresh rereads the entries and selects the one in
 * use, and fCursor keeps where key steps continue from. A choice runs the manager's Choose under
 * RunHandler, and its SkinChanged signal refreshes the box.
 */
#include "app/qt/skin_selector.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/qt/error_box.h"
#include "app/qt/skins.h"
#include "app/skin_list.h"

namespace ie {
namespace {

// Maps the navigation keys that both the box and the grid handle. Any other key gives nullopt and
// is left to default handling.
std::optional<TSelectorKey> KeyOf(int key) {
  switch (key) {
    case Qt::Key_Left:
      return TSelectorKey::Left;
    case Qt::Key_Right:
      return TSelectorKey::Right;
    case Qt::Key_Up:
      return TSelectorKey::Up;
    case Qt::Key_Down:
      return TSelectorKey::Down;
    case Qt::Key_PageUp:
      return TSelectorKey::PageUp;
    case Qt::Key_PageDown:
      return TSelectorKey::PageDown;
    case Qt::Key_Home:
      return TSelectorKey::Home;
    case Qt::Key_End:
      return TSelectorKey::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

TSkinSelector::TSkinSelector(TSkinManager* manager, QWidget* parent)
    : QComboBox(parent), fManager(manager) {
  setObjectName(QStringLiteral("SkinSelector1"));
  setFocusPolicy(Qt::StrongFocus);
  // Without a manager the box stays disabled and empty. The key and popup handlers return early on
  // a null fManager.
  if (!fManager) {
    setEnabled(false);
    return;
  }
  // After any change of skin, including one made elsewhere, the list is reread and fCursor follows
  // the active entry.
  connect(fManager, &TSkinManager::SkinChanged, this, [this] {
    Refresh();
    fCursor = currentIndex();
  });
  Refresh();
  fCursor = currentIndex();
}

void TSkinSelector::Refresh() {
  if (!fManager) return;
  fEntries = fManager->Entries();
  const std::string shown = fManager->Active() ? fManager->SkinName() : kNoSkinName;
  // Signals are blocked while the items are rebuilt, so clear() and setCurrentIndex emit no index
  // changes.
  const QSignalBlocker quiet(this);
  clear();
  int current = -1;
  for (size_t i = 0; i < fEntries.size(); ++i) {
    addItem(QString::fromStdString(fEntries[i]));
    if (fEntries[i] == shown) current = static_cast<int>(i);
  }
  // A skin whose file went away is still the one in use.
  setPlaceholderText(QString::fromStdString(shown));
  setCurrentIndex(current);
}

// With skinning off, entry 0 is the one the grid disables, so key steps and grid choices start at
// entry 1.
int TSkinSelector::FirstSelectable() const { return fManager && fManager->Active() ? 0 : 1; }

void TSkinSelector::ChooseEntry(int index) {
  // Out-of-range indexes, including any index into an empty list, do nothing.
  if (index < 0 || index >= static_cast<int>(fEntries.size())) return;
  // fCursor moves before Choose runs. If the skin fails to load, the next key step goes on from
  // this entry instead of sticking at the active one.
  fCursor = index;
  // The entry is copied because Choose emits SkinChanged, whose slot calls Refresh and replaces
  // fEntries while the lambda still runs.
  const std::string entry = fEntries[static_cast<size_t>(index)];
  RunHandler([&] { fManager->Choose(entry); });
}

void TSkinSelector::Step(TSelectorKey key) {
  // The list is read afresh: files may have come or gone.
  Refresh();
  int from = fCursor;
  // A stale fCursor that falls outside the reread list falls back to the box's current index.
  if (from < 0 || from >= static_cast<int>(fEntries.size())) from = currentIndex();
  const int to = SelectorKeyTarget(false, from, static_cast<int>(fEntries.size()),
                                   FirstSelectable(), key);
  // No target, or no movement: nothing is chosen, so the same skin is not reloaded.
  if (to < 0 || to == from) return;
  ChooseEntry(to);
}

void TSkinSelector::keyPressEvent(QKeyEvent* event) {
  if (!fManager) return;
  const bool alt = event->modifiers() & Qt::AltModifier;
  // Alt+Down, Alt+Up and F4 open the grid instead of stepping.
  if ((alt && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)) ||
      event->key() == Qt::Key_F4) {
    showPopup();
    return;
  }
  // With Alt held, arrows other than these are not steps and fall through to the base handler.
  if (const auto key = KeyOf(event->key()); key && !alt) {
    Step(*key);
    return;
  }
  QWidget::keyPressEvent(event);  // not QComboBox's: it would change the item itself
}

void TSkinSelector::wheelEvent(QWheelEvent* event) {
  // A turn of the wheel over the window must not change the look of it.
  event->ignore();
}

void TSkinSelector::showPopup() {
  // fPopup is a QPointer that turns null once the popup is deleted, so an open grid is never built
  // twice.
  if (!fManager || fPopup) return;
  Refresh();  // the list is complete whenever it is shown
  fCursor = currentIndex();

  // A Qt::Popup frame closes on a click outside it. WA_DeleteOnClose then deletes the frame and
  // its grid, which nulls both QPointers.
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(1, 1, 1, 1);
  auto* grid = new QListWidget(popup);
  grid->setObjectName(QStringLiteral("SkinGrid"));
  grid->setViewMode(QListView::IconMode);
  grid->setMovement(QListView::Static);
  grid->setResizeMode(QListView::Fixed);
  grid->setWrapping(true);
  grid->setUniformItemSizes(true);
  grid->setIconSize(QSize(kThumbWidth, kThumbHeight));
  // Each cell is the thumbnail, plus the margin on every side, plus 18 pixels for the caption:
  // 96+8 by 64+8+18 gives 104 by 90.
  const QSize cell(kThumbWidth + 2 * kItemMargin, kThumbHeight + 2 * kItemMargin + 18);
  grid->setGridSize(cell);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is there from the start or not at all: one that comes and goes
  // while the pictures are laid out would leave room for two columns only.
  const bool scrolls = static_cast<int>(fEntries.size()) > kSelectorPage;
  grid->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  grid->setTextElideMode(Qt::ElideRight);
  const int first = FirstSelectable();
  for (size_t i = 0; i < fEntries.size(); ++i) {
    auto* item = new QListWidgetItem(
        QIcon(fManager->Preview(fEntries[i], QSize(kThumbWidth, kThumbHeight))),
        QString::fromStdString(fEntries[i]), grid);
    item->setToolTip(item->text());
    item->setSizeHint(cell);
    // "Standard theme" cannot be chosen while skinning is already off.
    if (static_cast<int>(i) < first) item->setFlags(Qt::NoItemFlags);
  }
  // Rows round up and are clamped to 1..kSelectorRows. For example, with 3 columns, 7 entries give
  // (7+2)/3 = 3 rows, and an empty list still gets 1 row.
  const int rows = std::clamp((static_cast<int>(fEntries.size()) + kSelectorColumns - 1) /
                                  kSelectorColumns,
                              1, kSelectorRows);
  const int frame = 2 * grid->frameWidth();
  const int scroll = scrolls ? grid->verticalScrollBar()->sizeHint().width() : 0;
  // A little slack: the view keeps a few pixels of its width for itself.
  grid->setFixedSize(kSelectorColumns * cell.width() + frame + scroll + 8,
                     rows * cell.height() + frame + 4);
  layout->addWidget(grid);
  popup->adjustSize();

  // Below the selector when there is room, else above it.
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // When the popup would run past the bottom of the available area, its bottom edge is placed at
    // the selector's top.
    if (at.y() + popup->height() > area.bottom())
      at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
    // The popup is then kept inside the area horizontally, with the left edge winning when the
    // popup is wider than the area. It is never placed above the area's top.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    at.setY(std::max(at.y(), area.top()));
  }
  popup->move(at);

  // The highlight starts on the active entry. When no entry is active, or the active one is
  // disabled, it starts on the first selectable entry.
  const int start = std::max(currentIndex(), first);
  if (start < grid->count()) grid->setCurrentRow(start);
  grid->installEventFilter(this);
  connect(grid, &QListWidget::itemClicked, this, [this, grid](QListWidgetItem* item) {
    // Clicks on a disabled cell are ignored, so the no-skin entry cannot be chosen while skinning
    // is off.
    if (!(item->flags() & Qt::ItemIsEnabled)) return;
    // The row is read before hidePopup closes the popup and clears fGrid.
    const int row = grid->row(item);
    hidePopup();
    ChooseEntry(row);
  });
  fPopup = popup;
  fGrid = grid;
  popup->show();
  grid->setFocus();
}

void TSkinSelector::hidePopup() {
  // close() with WA_DeleteOnClose schedules the frame's deletion. The pointers are cleared now, so
  // Grid() reports no grid at once.
  if (fPopup) fPopup->close();
  fPopup = nullptr;
  fGrid = nullptr;
}

void TSkinSelector::GridKey(TSelectorKey key) {
  // The first argument is true here and false in Step, the box's own stepping. A result of -1
  // leaves the row as it is.
  const int to = SelectorKeyTarget(true, fGrid->currentRow(), fGrid->count(), FirstSelectable(),
                                   key);
  if (to >= 0) fGrid->setCurrentRow(to);
}

bool TSkinSelector::eventFilter(QObject* watched, QEvent* event) {
  // Anything but a key press on the open grid gets QComboBox's handling.
  if (watched != fGrid || event->type() != QEvent::KeyPress) return QComboBox::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const int row = fGrid->currentRow();
      // Enter on a disabled row is swallowed without choosing anything.
      if (row < FirstSelectable()) return true;
      hidePopup();
      ChooseEntry(row);
      return true;
    }
    case Qt::Key_Escape:
      hidePopup();
      return true;
    default:
      if (const auto key = KeyOf(k->key())) {
        GridKey(*key);
        return true;
      }
      // Keys with no mapping reach the grid unchanged.
      return false;
  }
}

}  // namespace ie
