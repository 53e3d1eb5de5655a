#include "app/qt/skins.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include "app/skin_builtin.h"
#include "app/skin_list.h"

namespace ie {
namespace {

TSkinManager* gInstance = nullptr;

// Our own helper widgets carry this property, so the effects leave them be.
const char* const kEffectWidget = "ieSkinEffect";
const char* const kShownAt = "ieSkinShownAt";
const char* const kModalResult = "modalResult";

QColor Q(const TSkinColor& c) { return QColor(c.R, c.G, c.B); }

struct TRoleName {
  const char* Name;
  QPalette::ColorRole Role;
};
constexpr TRoleName kRoles[] = {
    {"Window", QPalette::Window},
    {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},
    {"AlternateBase", QPalette::AlternateBase},
    {"ToolTipBase", QPalette::ToolTipBase},
    {"ToolTipText", QPalette::ToolTipText},
    {"PlaceholderText", QPalette::PlaceholderText},
    {"Text", QPalette::Text},
    {"Button", QPalette::Button},
    {"ButtonText", QPalette::ButtonText},
    {"BrightText", QPalette::BrightText},
    {"Light", QPalette::Light},
    {"Midlight", QPalette::Midlight},
    {"Dark", QPalette::Dark},
    {"Mid", QPalette::Mid},
    {"Shadow", QPalette::Shadow},
    {"Highlight", QPalette::Highlight},
    {"HighlightedText", QPalette::HighlightedText},
    {"Link", QPalette::Link},
    {"LinkVisited", QPalette::LinkVisited},
};

QPalette::ColorRole RoleOf(const std::string& name) {
  for (const TRoleName& r : kRoles)
    if (name == r.Name) return r.Role;
  return QPalette::NoRole;  // the reader admits no other names
}

// Fusion's control shapes with the skin's sizes.
class TSkinStyle : public QProxyStyle {
 public:
  explicit TSkinStyle(const TSkinData& skin)
      : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
        fScrollBar(skin.ScrollBarExtent),
        fFrame(skin.FrameWidth),
        fButtonMargin(skin.ButtonMargin),
        fPalette(SkinPalette(skin)) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    const int own = metric == PM_ScrollBarExtent     ? fScrollBar
                    : metric == PM_DefaultFrameWidth ? fFrame
                    : metric == PM_ButtonMargin      ? fButtonMargin
                                                     : -1;
    return own >= 0 ? own : QProxyStyle::pixelMetric(metric, option, widget);
  }
  QPalette standardPalette() const override { return fPalette; }

 private:
  int fScrollBar, fFrame, fButtonMargin;
  QPalette fPalette;
};

// Runs `property` of `target` to `to` (from `from` when given) over `ms`
// milliseconds; the animation belongs to `owner` and goes when it ends.
QPropertyAnimation* Animate(QObject* target, const char* property, std::optional<double> from,
                            double to, int ms, QObject* owner) {
  auto* a = new QPropertyAnimation(target, property, owner);
  a->setDuration(ms);
  if (from) a->setStartValue(*from);
  a->setEndValue(to);
  a->start(QAbstractAnimation::DeleteWhenStopped);
  return a;
}

bool IsSkinnedWindow(const QWidget* w) {
  if (!w->isWindow() || w->property(kEffectWidget).toBool()) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

QString CssColor(const QColor& c) { return c.name(QColor::HexRgb); }

// Dims a window while it is being moved and brings it back once the moves
// stop. Window managers do not tell a program when a drag starts or ends,
// so a pause in the stream of moves counts as its end.
class TDragFade : public QObject {
 public:
  TDragFade(QWidget* window, int duration, double dimmed)
      : QObject(window), fWindow(window), fDuration(duration), fDimmed(dimmed) {
    setObjectName(QStringLiteral("ieDragFade"));
    fIdle.setSingleShot(true);
    fIdle.setInterval(250);
    connect(&fIdle, &QTimer::timeout, this, [this] { FadeTo(1.0); });
  }
  void Moved(int duration, double dimmed) {
    fDuration = duration;
    fDimmed = dimmed;
    if (!fIdle.isActive()) FadeTo(fDimmed);
    fIdle.start();
  }

 private:
  void FadeTo(double opacity) {
    Animate(fWindow, "windowOpacity", std::nullopt, opacity, fDuration, this);
  }
  QWidget* fWindow;
  QTimer fIdle;
  int fDuration;
  double fDimmed;
};

}  // namespace

const char* const TSkinManager::kSkinDirectory = "C:\\Dalvo Quennet\\04 Imagenes\\Skins";

QPalette SkinPalette(const TSkinData& skin) {
  // Shades the skin leaves out are derived from its button and window.
  QPalette pal(Q(*skin.Find("Button")), Q(*skin.Find("Window")));
  for (const TSkinRoleColor& rc : skin.Palette) pal.setColor(RoleOf(rc.Role), Q(rc.Color));
  for (const TSkinRoleColor& rc : skin.Disabled)
    pal.setColor(QPalette::Disabled, RoleOf(rc.Role), Q(rc.Color));
  return pal;
}

QString SkinStyleSheet(const TSkinData& skin) {
  QString sheet;
  sheet += QString::fromStdString(skin.StyleSheet);
  // Buttons with a modal result: background, text, and a darker press.
  auto modal = [&](const char* result, const std::optional<TSkinColor>& back,
                   const std::optional<TSkinColor>& text) {
    if (!back && !text) return;
    const QString sel = QStringLiteral("QPushButton[%1=\"%2\"]").arg(kModalResult, result);
    sheet += sel + QStringLiteral(" {");
    if (back) sheet += QStringLiteral(" background: %1;").arg(CssColor(Q(*back)));
    if (text) sheet += QStringLiteral(" color: %1;").arg(CssColor(Q(*text)));
    sheet += QStringLiteral(" }\n");
    if (back)
      sheet += sel + QStringLiteral(":pressed { background: %1; }\n")
                         .arg(CssColor(Q(*back).darker(125)));
  };
  modal("ok", skin.OkButton, skin.OkButtonText);
  modal("cancel", skin.CancelButton, skin.CancelButtonText);
  return sheet;
}

TSkinManager::TSkinManager(std::string skinDirectory, QObject* parent)
    : QObject(parent), fSkinDirectory(std::move(skinDirectory)), fSkinName(kStartSkinName) {
  gInstance = this;
  qApp->installEventFilter(this);
  // The start skin is compiled in and always reads.
  const TSkinData start = Load(fSkinName);
  fActive = true;
  Apply(&start);
}

TSkinManager::~TSkinManager() {
  qApp->removeEventFilter(this);
  if (fActive) {
    SkinChangingTime = 0;
    Apply(nullptr);
  }
  if (gInstance == this) gInstance = nullptr;
}

TSkinManager* TSkinManager::Instance() { return gInstance; }

std::vector<std::string> TSkinManager::Skins() const { return SkinList(fSkinDirectory); }

std::vector<std::string> TSkinManager::Entries() const { return SelectorEntries(Skins()); }

TSkinData TSkinManager::Load(const std::string& name) const {
  for (const TBuiltInSkin& s : BuiltInSkins())
    if (name == s.Name) return ParseSkin(s.Text, std::string(s.Name));
  const std::string file = name + kSkinExtension;
  return LoadSkinFile(fSkinDirectory + "/" + file, file);
}

void TSkinManager::Choose(const std::string& entry) {
  if (entry == kNoSkinName) {
    if (!fActive) return;
    fActive = false;
    Apply(nullptr);
    emit SkinChanged();
    return;
  }
  if (fActive && entry == fSkinName) return;
  // Read first: a skin that does not read changes nothing.
  const TSkinData skin = Load(entry);
  fSkinName = entry;
  fActive = true;
  Apply(&skin);
  emit SkinChanged();
}

void TSkinManager::SaveOriginalLook() {
  if (fSaved) return;
  fSaved = true;
  fOriginalStyle = QApplication::style()->name();
  fOriginalPalette = QApplication::palette();
  fOriginalFont = QApplication::font();
  fOriginalSheet = qApp->styleSheet();
}

void TSkinManager::Apply(const TSkinData* skin) {
  SaveOriginalLook();
  CrossFade();
  if (skin) {
    // The application takes the style over.
    QApplication::setStyle(new TSkinStyle(*skin));
    QApplication::setPalette(SkinPalette(*skin));
    fFontFamily = QString::fromStdString(skin->FontFamily);
    fFontSize = skin->FontSize;
    QApplication::setFont(SkinFont(fOriginalFont));
    qApp->setStyleSheet(SkinStyleSheet(*skin));
    for (QWidget* w : QApplication::topLevelWidgets()) SkinWindowFont(w);
  } else {
    // The style first: setting one resets the palette.
    QApplication::setStyle(fOriginalStyle);
    QApplication::setPalette(fOriginalPalette);
    QApplication::setFont(fOriginalFont);
    qApp->setStyleSheet(fOriginalSheet);
    for (auto& [window, own] : fOwnFonts)
      if (window) window->setFont(own);
    // While a style sheet was active, controls had the application's font
    // pinned on them; they inherit their window's again.
    for (QWidget* w : QApplication::allWidgets())
      if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(QFont());
    fOwnFonts.clear();
  }
}

void TSkinManager::CrossFade() {
  if (SkinChangingTime <= 0) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !IsSkinnedWindow(w)) continue;
    // A picture of the old look over the window, fading out over the new.
    auto* shot = new QLabel(w);
    shot->setObjectName(QStringLiteral("ieSkinCrossFade"));
    shot->setProperty(kEffectWidget, true);
    shot->setAttribute(Qt::WA_TransparentForMouseEvents);
    shot->setPixmap(w->grab());
    shot->setGeometry(w->rect());
    auto* effect = new QGraphicsOpacityEffect(shot);
    shot->setGraphicsEffect(effect);
    shot->show();
    shot->raise();
    connect(Animate(effect, "opacity", 1.0, 0.0, SkinChangingTime, shot),
            &QAbstractAnimation::finished, shot, &QObject::deleteLater);
  }
}

QFont TSkinManager::SkinFont(QFont font) const {
  if (!fFontFamily.isEmpty()) font.setFamily(fFontFamily);
  if (fFontSize > 0) font.setPointSize(fFontSize);
  return font;
}

void TSkinManager::SkinWindowFont(QWidget* window) {
  // A window that chose its own font gets the skin's instead, and its own
  // back when skinning goes off; the others follow the application's.
  if (!window->isWindow() || !window->testAttribute(Qt::WA_SetFont)) return;
  auto own = std::find_if(fOwnFonts.begin(), fOwnFonts.end(),
                          [&](const auto& o) { return o.first == window; });
  if (own == fOwnFonts.end()) {
    fOwnFonts.emplace_back(window, window->font());
    own = fOwnFonts.end() - 1;
  }
  window->setFont(SkinFont(own->second));
}

bool TSkinManager::CanFadeWindows() {
  // Only X11 lets a program set a window's opacity (where no compositor
  // runs it is ignored, and windows appear and go at once). Wayland leaves
  // it to the compositor, and Qt's plugin there answers every attempt with
  // a warning; elsewhere the effects are skipped.
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

void TSkinManager::FadeIn(QWidget* window) {
  window->setProperty(kShownAt, QDateTime::currentMSecsSinceEpoch());
  const int time = window->windowType() == Qt::Dialog ? DialogShowTime : FormShowTime;
  if (time <= 0 || !CanFadeWindows()) return;
  window->setWindowOpacity(0.0);
  Animate(window, "windowOpacity", 0.0, 1.0, time, window);
}

void TSkinManager::FadeOutGhost(QWidget* window) {
  const int time = window->windowType() == Qt::Dialog ? DialogHideTime : FormHideTime;
  if (time <= 0 || !CanFadeWindows()) return;
  // The window is already gone from the screen and a dialog is often
  // destroyed right after: a borderless picture of it fades in its place.
  auto* ghost = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                        Qt::WindowTransparentForInput |
                                        Qt::WindowDoesNotAcceptFocus);
  ghost->setProperty(kEffectWidget, true);
  ghost->setAttribute(Qt::WA_DeleteOnClose);
  // The picture of the main window must not keep the program running.
  ghost->setAttribute(Qt::WA_QuitOnClose, false);
  ghost->setPixmap(window->grab());
  ghost->setGeometry(window->geometry());
  ghost->show();
  connect(Animate(ghost, "windowOpacity", 1.0, 0.0, time, ghost), &QAbstractAnimation::finished,
          ghost, &QWidget::close);
}

void TSkinManager::Moved(QWidget* window) {
  if (BlendOnMovingTime < 0 || !CanFadeWindows() || !window->isVisible()) return;
  // The window manager places a window just after it appears: that is no
  // drag.
  const qint64 shownAt = window->property(kShownAt).toLongLong();
  if (QDateTime::currentMSecsSinceEpoch() - shownAt < 500) return;
  const double dimmed = std::clamp(BlendOnMovingValue, 0, 255) / 255.0;
  auto* fade = dynamic_cast<TDragFade*>(window->findChild<QObject*>(
      QStringLiteral("ieDragFade"), Qt::FindDirectChildrenOnly));
  if (!fade) fade = new TDragFade(window, BlendOnMovingTime, dimmed);
  fade->Moved(BlendOnMovingTime, dimmed);
}

void TSkinManager::MarkModalButton(QWidget* button) const {
  const char* result = nullptr;
  if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget())) {
    switch (box->buttonRole(static_cast<QPushButton*>(button))) {
      case QDialogButtonBox::AcceptRole:
      case QDialogButtonBox::YesRole:
        result = "ok";
        break;
      case QDialogButtonBox::RejectRole:
      case QDialogButtonBox::NoRole:
        result = "cancel";
        break;
      default:
        break;
    }
  } else if (button->window()->inherits("ie::TfiePrnForm2")) {
    // The print dialog's stored buttons: Button1 closes it with OK,
    // Button2 with Cancel.
    if (button->objectName() == QLatin1String("Button1")) result = "ok";
    if (button->objectName() == QLatin1String("Button2")) result = "cancel";
  }
  if (result) button->setProperty(kModalResult, QString::fromLatin1(result));
}

bool TSkinManager::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Polish && type != QEvent::Show && type != QEvent::Hide &&
      type != QEvent::Move)
    return false;
  if (!watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (type == QEvent::Polish) {
    if (qobject_cast<QPushButton*>(w)) MarkModalButton(w);
    return false;
  }
  if (!fActive || !IsSkinnedWindow(w)) return false;
  if (type == QEvent::Show && !event->spontaneous()) {
    SkinWindowFont(w);
    FadeIn(w);
  }
  if (type == QEvent::Hide && !event->spontaneous()) FadeOutGhost(w);
  if (type == QEvent::Move) Moved(w);
  return false;
}

QPixmap TSkinManager::Preview(const std::string& entry, const QSize& size) const {
  QPixmap pix(size);
  QPainter p(&pix);
  const QRect all(QPoint(0, 0), size);
  QPalette pal;
  QColor ok, accent;
  if (entry == kNoSkinName) {
    pal = fSaved ? fOriginalPalette : QApplication::palette();
    accent = pal.color(QPalette::Highlight);
    ok = pal.color(QPalette::Button);
  } else {
    try {
      const TSkinData skin = Load(entry);
      pal = SkinPalette(skin);
      accent = pal.color(QPalette::Highlight);
      ok = skin.OkButton ? Q(*skin.OkButton) : pal.color(QPalette::Button);
    } catch (const std::exception&) {
      // Not a skin that can be used: a grey card with a red cross.
      p.fillRect(all, QColor(0xd0, 0xd0, 0xd0));
      p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 4));
      const QRect c = all.adjusted(size.width() / 3, size.height() / 4, -size.width() / 3,
                                   -size.height() / 4);
      p.drawLine(c.topLeft(), c.bottomRight());
      p.drawLine(c.topRight(), c.bottomLeft());
      return pix;
    }
  }
  // A tiny window of the skin: title bar, a list with a selected line, a
  // panel, and an OK button.
  const int w = size.width(), h = size.height();
  p.fillRect(all, pal.color(QPalette::Window));
  const int title = std::max(6, h / 7);
  p.fillRect(QRect(0, 0, w, title), pal.color(QPalette::Dark));
  p.fillRect(QRect(w - title, 1, title - 2, title - 2), accent);
  const QRect list(4, title + 4, w * 2 / 5, h - title - 8);
  p.fillRect(list, pal.color(QPalette::Base));
  p.setPen(pal.color(QPalette::Mid));
  p.drawRect(list.adjusted(0, 0, -1, -1));
  for (int i = 0; i < 4; ++i) {
    const QRect line(list.left() + 3, list.top() + 4 + i * 7, list.width() - 6, 3);
    if (i == 1) p.fillRect(line.adjusted(-2, -2, 2, 2), pal.color(QPalette::Highlight));
    p.fillRect(line, i == 1 ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
  }
  const QRect pane(list.right() + 5, title + 4, w - list.right() - 9, h / 2 - 4);
  p.fillRect(pane, pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::Shadow));
  p.drawRect(pane.adjusted(0, 0, -1, -1));
  p.fillRect(QRect(pane.left() + 4, pane.top() + 5, pane.width() - 8, 3),
             pal.color(QPalette::ButtonText));
  const QRect button(pane.left(), h - 4 - h / 6, pane.width() / 2, h / 6);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(ok);
  p.setPen(pal.color(QPalette::Dark));
  p.drawRoundedRect(button, 3, 3);
  p.setPen(pal.color(QPalette::Mid));
  p.setBrush(Qt::NoBrush);
  p.drawRect(all.adjusted(0, 0, -1, -1));
  return pix;
}

}  // namespace ie
