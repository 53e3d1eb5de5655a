/*
 * Owns a 24-bit platform bitmap wrapped by the image container and creates its loader and
 * processing companions lazily, with itself as owner. Locks defer Update. Update reads the first
 * layer's size, recomputes the zoom for the auto flags, keeps any alpha channel sized to the image
 * and asks the screen widget to repaint. Subscribers register callbacks under increasing handles.
 * CallBitmapChangeEvents tells them of a changed bitmap, and the destructor tells the remaining
 * ones that the view is going.
 */
#include "view/image_view.h"

#include <algorithm>

#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "view/image_proc.h"

namespace ie {

TImageView::TImageView(TObject*)
    : fBitmap(std::make_unique<TBitmap>()), fIEBitmap(std::make_unique<TIEBitmap>()),
      fDPIX(IEDefaultDpi().X), fDPIY(IEDefaultDpi().Y) {
  fBitmap->SetPixelFormat(pf24bit);
  fIEBitmap->EncapsulateTBitmap(fBitmap.get(), true);
}

TImageView::~TImageView() {
  fDestroying = true;
  // Companions go first, each removing its own subscription, so that no
  // callback reaches a freed companion; then the image; last, whoever is
  // still subscribed hears that the view is going.
  fIO.reset();
  fProc.reset();
  fIEBitmap.reset();
  fBitmap.reset();
  // Moving the list out lets a callback call RemoveBitmapChangeEvent without disturbing this loop.
  // A moved-from vector is only left valid, so the clear makes it empty.
  auto subscribers = std::move(fSubscribers);
  fSubscribers.clear();
  for (auto& s : subscribers)
    if (s.callback) s.callback(this, true);
}

TImageIO* TImageView::IO() {
  if (!fIO) {
    fIO = std::make_unique<TImageIO>(this);
    fIO->SetAttachedImageView(this);
  }
  return fIO.get();
}

TImageProc* TImageView::Proc() {
  if (!fProc) {
    fProc = std::make_unique<TImageProc>(this);
    fProc->SetAttachedImageView(this);
  }
  return fProc.get();
}

void TImageView::SetBounds(std::int32_t width, std::int32_t height) {
  fWidth = std::max(width, 0);
  fHeight = std::max(height, 0);
  if (!fLoading) return;
  // While the stored settings are applied, the image follows the control.
  if (fIEBitmap->Allocate(fWidth, fHeight, ie24RGB)) fIEBitmap->Fill(fBackground);
}

void TImageView::Loaded() { fLoading = false; }

void TImageView::UnLockUpdate() {
  if (fLock > 0) --fLock;
  // Update also runs when the lock was already 0, so an extra unlock repaints instead of driving
  // the count negative.
  if (fLock == 0) Update();
}

void TImageView::UnLockUpdateEx() {
  if (fLock > 0) --fLock;
}

int TImageView::BorderSize() const {
  if (BorderStyle == TBorderStyle::bsNone) return 0;
  return Ctl3D ? kEdge3D : kThinBorder;
}

int TImageView::FitAllowance() const {
  switch (BackgroundStyle) {
    case iebsSoftShadow: return kSoftShadow;
    case iebsCropShadow: return kCropShadow;
    case iebsCropped: return kEdge3D;
    default: return BorderSize();
  }
}

int TImageView::UpdateAllowance() const {
  switch (BackgroundStyle) {
    case iebsSoftShadow: return kSoftShadow;
    case iebsCropShadow: return kCropShadow;
    case iebsCropped: return kEdge3D;
    default: return (fWidth - ClientWidth()) / 2;
  }
}

double TImageView::FitZoom() const {
  const int b = FitAllowance();
  // With a 400×300 view, a single 3D border (b = 2) and an 800×400 layer, zx = 396/8 = 49.5 and zy
  // = 296/4 = 74. The fit zoom is therefore 49.5 percent.
  const double zx = (fWidth - 2.0 * b) / (fLayerWidth / 100.0);
  const double zy = (fHeight - 2.0 * b) / (fLayerHeight / 100.0);
  return std::min(zx, zy);
}

void TImageView::Update() {
  if (fLock > 0 || fLoading || fDestroying) return;
  ++fUpdateCount;
  // Other code may have resized or drawn into the platform bitmap.
  if (LegacyBitmap) fIEBitmap->EncapsulateTBitmap(fBitmap.get(), false);
  fLayerWidth = fIEBitmap->Width();
  fLayerHeight = fIEBitmap->Height();
  if ((AutoStretch || AutoShrink || AutoFit) && fLayerWidth > 0 && fLayerHeight > 0) {
    const int a = UpdateAllowance();
    const double areaW = ClientWidth() - 2.0 * a;
    const double areaH = ClientHeight() - 2.0 * a;
    // The ratios pick the side that limits the fit. In the example above the area is 392×292
    // (client 396×296 less 2 on each side), so rx ≈ 2.04 and ry ≈ 1.37 and the width decides. The
    // layer is wider than the area, so AutoShrink or AutoFit sets the fit zoom.
    const double rx = fLayerWidth / areaW;
    const double ry = fLayerHeight / areaH;
    double z = 100;
    // NaN ratios cannot be compared: the width test is made then.
    const bool widthTest = !(rx < ry);
    if (widthTest) {
      const bool wider = fLayerWidth > areaW;
      if ((wider && (AutoShrink || AutoFit)) || (!wider && (AutoStretch || AutoFit))) z = FitZoom();
    } else {
      const bool taller = fLayerHeight > areaH;
      if ((taller && (AutoShrink || AutoFit)) || (!taller && (AutoStretch || AutoFit))) z = FitZoom();
    }
    fZoom = std::max(z, 1.0);
  }
  if (fIEBitmap->HasAlphaChannel()) {
    TIEBitmap* alpha = fIEBitmap->AlphaChannel();
    // An alpha channel that no longer matches the layer is reallocated at the new size and filled
    // with 255.
    if (alpha->Width() != fLayerWidth || alpha->Height() != fLayerHeight) {
      if (alpha->Allocate(fLayerWidth, fLayerHeight, ie8g)) alpha->Fill(255);
    }
  }
  if (OnRepaint) OnRepaint();
}

void TImageView::ImageChange() {
  if (OnImageChange) OnImageChange(this);
}

void TImageView::SetDPI(std::int32_t dpiX, std::int32_t dpiY) {
  SetDPIX(dpiX);
  SetDPIY(dpiY);
}

void TImageView::SetDPIX(std::int32_t dpiX) {
  if (dpiX != 0) fDPIX = dpiX;
}

void TImageView::SetDPIY(std::int32_t dpiY) {
  if (dpiY != 0) fDPIY = dpiY;
}

void TImageView::SetZoom(double z) {
  if (!(z > 0)) return;
  fZoom = z;
  if (OnRepaint) OnRepaint();
}

void TImageView::Fit() {
  // Uses the layer size from the last Update, so an image changed since then is fitted by its old
  // size until the next update.
  if (fLayerWidth == 0 || fLayerHeight == 0) return;
  SetZoom(FitZoom());
}

bool TImageView::IsEmpty() { return fIEBitmap->Width() < 2 && fIEBitmap->Height() < 2; }

TIEViewLink::TBitmapChangeHandle TImageView::RegisterBitmapChangeEvent(TBitmapChangeEvent callback) {
  // Handles start at 1 and grow by one per registration, which lets companions use 0 for none.
  const TBitmapChangeHandle h = fNextHandle++;
  fSubscribers.push_back({h, std::move(callback)});
  return h;
}

void TImageView::RemoveBitmapChangeEvent(TBitmapChangeHandle handle) {
  std::erase_if(fSubscribers, [handle](const TSubscriber& s) { return s.handle == handle; });
}

void TImageView::CallBitmapChangeEvents() {
  // A callback may unsubscribe: walk a copy of the handles.
  std::vector<TBitmapChangeHandle> handles;
  for (const auto& s : fSubscribers) handles.push_back(s.handle);
  // Each handle is looked up again before its call, so a subscriber removed by an earlier callback
  // is skipped. One added during the walk is not called this time. The callback is copied so that
  // unsubscribing from inside it does not destroy the function while it runs.
  for (TBitmapChangeHandle h : handles)
    for (auto& s : fSubscribers)
      if (s.handle == h && s.callback) {
        auto cb = s.callback;
        cb(this, false);
        break;
      }
}

}  // namespace ie
