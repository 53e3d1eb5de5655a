// Our skinning layer on Qt. TSkinManager holds the skin list and the active
// skin for the whole program and applies it program-wide (style, palette,
// font, style sheet), so every window, the print dialog, message boxes and
// Qt's own dialogs follow without code of their own. It also runs the
// window effects that belong to all windows: the cross-fade on a skin
// change, the show and hide fades, the dimming while a window is dragged,
// and the colours of buttons with a modal result.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "app/skin_file.h"

class QWidget;

namespace ie {

class TSkinManager : public QObject {
  Q_OBJECT

 public:
  // The skin folder in its compiled-in form.
  static const char* const kSkinDirectory;

  // Starts with the start skin, skinning on. `skinDirectory` is a path of
  // this system (already mapped).
  explicit TSkinManager(std::string skinDirectory, QObject* parent = nullptr);
  // Gives the program its original look back.
  ~TSkinManager() override;

  // The program's manager, or none.
  static TSkinManager* Instance();

  const std::string& SkinDirectory() const { return fSkinDirectory; }
  const std::string& SkinName() const { return fSkinName; }
  bool Active() const { return fActive; }

  // The built-in skins and the folder's, read afresh.
  std::vector<std::string> Skins() const;
  // What the selector offers: "Standard theme", then the skins by name.
  std::vector<std::string> Entries() const;

  // Chooses a selector entry: "Standard theme" switches skinning off and
  // keeps SkinName; a skin becomes SkinName and switches skinning on. A skin
  // that cannot be read raises, and nothing changes.
  void Choose(const std::string& entry);

  // A preview picture of an entry, `size` large; a skin that cannot be read
  // gets a picture that says so.
  QPixmap Preview(const std::string& entry, const QSize& size) const;

  // The skin data of a skin name; raises EInvalidSkin or EFOpenError.
  TSkinData Load(const std::string& name) const;

  // Effect times in milliseconds (0 turns an effect off) and the opacity of
  // a window being dragged, of 255.
  int SkinChangingTime = 140;
  int FormShowTime = 80, FormHideTime = 80;
  int DialogShowTime = 80, DialogHideTime = 80;
  int BlendOnMovingTime = 150;
  int BlendOnMovingValue = 170;

 signals:
  // The active skin or skinning on/off changed.
  void SkinChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply(const TSkinData* skin);
  void CrossFade();
  void SaveOriginalLook();
  static bool CanFadeWindows();
  void FadeIn(QWidget* window);
  void FadeOutGhost(QWidget* window);
  void Moved(QWidget* window);
  void MarkModalButton(QWidget* button) const;
  QFont SkinFont(QFont font) const;
  void SkinWindowFont(QWidget* window);

  std::string fSkinDirectory;
  std::string fSkinName;
  bool fActive = false;
  bool fSaved = false;
  QString fOriginalStyle, fOriginalSheet;
  QPalette fOriginalPalette;
  QFont fOriginalFont;
  // The active skin's font, and the fonts windows chose for themselves.
  QString fFontFamily;
  int fFontSize = 0;
  std::vector<std::pair<QPointer<QWidget>, QFont>> fOwnFonts;
};

// What a skin's values become in Qt: exposed for the previews and tests.
QPalette SkinPalette(const TSkinData& skin);
QString SkinStyleSheet(const TSkinData& skin);

}  // namespace ie
