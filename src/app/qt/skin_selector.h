// The skin selector: a drop-down that shows the active skin's name and opens
// a grid of preview pictures, 3 wide and up to 5 high. With the grid
// closed, the arrow and page keys step to the previous or next skin and
// Home and End to the first and last, each applied at once.
#pragma once

#include <string>
#include <vector>

#include <QComboBox>
#include <QPointer>

class QListWidget;

namespace ie {

class TSkinManager;
enum class TSelectorKey;

class TSkinSelector : public QComboBox {
  Q_OBJECT

 public:
  // Works on `manager`; with none it stays empty and does nothing.
  TSkinSelector(TSkinManager* manager, QWidget* parent = nullptr);

  // Preview pictures and the space around them.
  static constexpr int kThumbWidth = 96, kThumbHeight = 64, kItemMargin = 4;

  void showPopup() override;
  void hidePopup() override;
  // The open grid, or none.
  QListWidget* Grid() const { return fGrid; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  int FirstSelectable() const;
  void Step(TSelectorKey key);
  void ChooseEntry(int index);
  void GridKey(TSelectorKey key);

  TSkinManager* fManager;
  std::vector<std::string> fEntries;
  // Where key steps go on from: the active entry, or the last one tried
  // when it could not be used, so a broken skin does not block the way.
  int fCursor = -1;
  QPointer<QWidget> fPopup;
  QPointer<QListWidget> fGrid;
};

}  // namespace ie
