// The main window's own skin effects: it snaps to the screen edges while it
// is dragged, and while a modal window (the print dialog) blocks it, it is
// shown blurred and darkened. The skinned title bar of the original (31
// pixels taller, no icon) has no counterpart: under X11 the window manager
// draws the title bar.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ie {

class TSkinProvider : public QObject {
  Q_OBJECT

 public:
  explicit TSkinProvider(QWidget* form);

  bool ScreenSnap = true;
  int SnapBuffer = 5;
  bool DisabledBlured = true;
  int DisabledBlendValue = 144;  // of 255, toward black

  // The picture over the window while it is blocked, or none.
  QWidget* DisabledOverlay() const { return fOverlay; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Skinned() const;
  void Snap();
  void ShowDisabled();
  void HideDisabled();

  QWidget* fForm;
  QPointer<QWidget> fOverlay;
  bool fSnapping = false;
};

}  // namespace ie
