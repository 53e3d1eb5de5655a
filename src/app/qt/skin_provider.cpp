/*
 * Adds two effects to one window through an event filter on that window. When the window moves, it
 * is snapped to the edges of its screen's available area. While a modal window blocks it, a
 * blurred, darkened screenshot covers it until it is unblocked. Both effects act only while a skin
 * manager exists and is active. Resizes keep the cover the same size as the window.
 */
#include "app/qt/skin_provider.h"

#include <algorithm>

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include "app/qt/skins.h"
#include "app/skin_list.h"

namespace ie {
namespace {

// A fixed picture over the whole window that lets no mouse through.
class TPictureOverlay : public QWidget {
 public:
  TPictureOverlay(QWidget* parent, QImage picture) : QWidget(parent), fPicture(std::move(picture)) {
    setObjectName(QStringLiteral("ieDisabledOverlay"));
    setProperty("ieSkinEffect", true);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, fPicture); }

 private:
  QImage fPicture;
};

// Renders the screenshot through a blur effect in a throwaway scene, into an image of the same
// pixel size and device pixel ratio. That way the cover lines up with the window on scaled
// screens.
QImage Blurred(const QPixmap& shot, qreal radius) {
  QGraphicsScene scene;
  auto* item = scene.addPixmap(shot);
  auto* blur = new QGraphicsBlurEffect;
  blur->setBlurRadius(radius);
  blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
  item->setGraphicsEffect(blur);  // the item owns the effect
  QImage out(shot.size(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(shot.devicePixelRatio());
  // The edges blur toward the window colour rather than toward nothing.
  out.fill(shot.toImage().pixelColor(0, 0));
  QPainter p(&out);
  // The target rect is in device-independent units. Because out carries the shot's ratio, the
  // painter maps this rect onto out's full pixel size.
  scene.render(&p, QRectF(QPointF(0, 0), shot.deviceIndependentSize()), scene.sceneRect());
  return out;
}

}  // namespace

TSkinProvider::TSkinProvider(QWidget* form) : QObject(form), fForm(form) {
  form->installEventFilter(this);
}

bool TSkinProvider::Skinned() const {
  const TSkinManager* m = TSkinManager::Instance();
  return m && m->Active();
}

bool TSkinProvider::eventFilter(QObject* watched, QEvent* event) {
  // Returning false, here and below, lets the window handle every event as usual.
  if (watched != fForm) return false;
  switch (event->type()) {
    case QEvent::Move:
      Snap();
      break;
    case QEvent::WindowBlocked:
      ShowDisabled();
      break;
    case QEvent::WindowUnblocked:
      HideDisabled();
      break;
    case QEvent::Resize:
      if (fOverlay) fOverlay->setGeometry(fForm->rect());
      break;
    default:
      break;
  }
  return false;
}

void TSkinProvider::Snap() {
  // While the window moves, fSnapping stops a Move event raised by the move itself from starting a
  // second snap.
  if (!ScreenSnap || fSnapping || !Skinned() || !fForm->isVisible()) return;
  const QScreen* screen = fForm->screen();
  if (!screen) return;
  const QRect frame = fForm->frameGeometry();
  const QRect area = screen->availableGeometry();
  const TSnapPoint p = SnapToEdges(frame.x(), frame.y(), frame.width(), frame.height(), area.x(),
                                   area.y(), area.width(), area.height(), SnapBuffer);
  // Already at the snapped point means no move. This also ends the chain when a later Move event
  // arrives for the snapped position.
  if (p.x == frame.x() && p.y == frame.y()) return;
  fSnapping = true;
  fForm->move(p.x, p.y);
  fSnapping = false;
}

void TSkinProvider::ShowDisabled() {
  // An existing cover means the window is already shown blocked, so a second WindowBlocked does
  // not stack another one.
  if (!DisabledBlured || !Skinned() || fOverlay) return;
  const QPixmap shot = fForm->grab();
  QImage picture = Blurred(shot, 6);
  QPainter p(&picture);
  p.fillRect(QRectF(QPointF(0, 0), shot.deviceIndependentSize()),
             QColor(0, 0, 0, std::clamp(DisabledBlendValue, 0, 255)));
  p.end();
  // The cover is the window's child, so it is deleted with the window if it is never hidden.
  fOverlay = new TPictureOverlay(fForm, std::move(picture));
  fOverlay->setGeometry(fForm->rect());
  fOverlay->show();
  fOverlay->raise();
}

void TSkinProvider::HideDisabled() {
  // Hidden at once: the window must look alive again the moment the dialog
  // is gone.
  if (!fOverlay) return;
  fOverlay->hide();
  // fOverlay is cleared at once, so the next WindowBlocked builds a fresh cover even before the
  // old widget is deleted.
  fOverlay->deleteLater();
  fOverlay = nullptr;
}

}  // namespace ie
