// The image view as a host: it owns the image container (wrapping its own
// platform bitmap), creates its loader and processing companions on first
// use and attaches them, and keeps the update and notification protocol
// they rely on. Drawing on screen is a separate widget's job.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "image/ietypes.h"
#include "io/view_link.h"
#include "print/resample_filter.h"
#include "platform/object.h"

namespace ie {

class TBitmap;
class TIEBitmap;
class TImageIO;
class TImageProc;

enum TIEBackgroundStyle : std::uint8_t {
  iebsSolid, iebsHorizontal, iebsVertical, iebsFDiagonal, iebsBDiagonal, iebsCross,
  iebsDiagCross, iebsChessboard, iebsDiagonals, iebsCropped, iebsCropShadow, iebsGradient,
  iebsSoftShadow, iebsPhotoLike
};

enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };

class TImageView : public TObject, public TIEViewLink {
 public:
  // Border allowances of this platform: a 3D edge and a thin border.
  static constexpr int kEdge3D = 2;
  static constexpr int kThinBorder = 1;
  // Room a soft shadow takes around the image, and a crop shadow.
  static constexpr int kSoftShadow = 9;
  static constexpr int kCropShadow = 5;

  // The view starts in its settings phase: until Loaded(), every change of
  // its bounds resizes the image to the control and fills it with Background.
  explicit TImageView(TObject* Owner = nullptr);
  ~TImageView() override;
  TImageView(const TImageView&) = delete;
  TImageView& operator=(const TImageView&) = delete;

  // --- Companions, created and attached on first request.
  TImageIO* IO();
  TImageProc* Proc();
  bool HasIO() const { return fIO != nullptr; }
  bool HasProc() const { return fProc != nullptr; }

  TIEBitmap* IEBitmap() override { return fIEBitmap.get(); }
  TBitmap* Bitmap() override { return fBitmap.get(); }
  bool LegacyBitmap = true;

  // --- Geometry of the control.
  void SetBounds(std::int32_t width, std::int32_t height);
  void Loaded();
  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }
  std::int32_t ClientWidth() const { return fWidth - 2 * BorderSize(); }
  std::int32_t ClientHeight() const { return fHeight - 2 * BorderSize(); }
  TBorderStyle BorderStyle = TBorderStyle::bsSingle;
  bool Ctl3D = true;

  // --- Update protocol.
  void LockUpdate() override { ++fLock; }
  void UnLockUpdate() override;
  void UnLockUpdateEx() override;
  int UpdateLock() const { return fLock; }
  void Update() override;
  void ImageChange() override;
  // Counts the updates actually carried out (the lock let them through).
  std::uint64_t UpdateCount() const { return fUpdateCount; }

  // --- Resolution of the image as the view knows it.
  void SetDPI(std::int32_t dpiX, std::int32_t dpiY);
  void SetDPIX(std::int32_t dpiX) override;
  void SetDPIY(std::int32_t dpiY) override;
  std::int32_t DPIX() override { return fDPIX; }
  std::int32_t DPIY() override { return fDPIY; }

  // --- Display.
  double Zoom() const { return fZoom; }
  void SetZoom(double z);
  void Fit();
  bool IsEmpty();
  bool Center = true;
  TIEBackgroundStyle BackgroundStyle = iebsSolid;
  TColor Background() override { return fBackground; }
  void SetBackground(TColor c) { fBackground = c; }
  bool AutoStretch = false, AutoShrink = false, AutoFit = false;
  // Filter for drawing at a zoom other than 100: rfNone and rfNearest select
  // pixels; every other filter smooths.
  TResampleFilter ZoomFilter = rfNone;
  // The first layer's size at the last update.
  std::int32_t LayerWidth() const { return fLayerWidth; }
  std::int32_t LayerHeight() const { return fLayerHeight; }

  // --- Subscribers to bitmap changes.
  TBitmapChangeHandle RegisterBitmapChangeEvent(TBitmapChangeEvent callback) override;
  void RemoveBitmapChangeEvent(TBitmapChangeHandle handle) override;
  void CallBitmapChangeEvents();

  TNotifyEvent OnImageChange;
  // The widget on screen repaints through this.
  std::function<void()> OnRepaint;

 private:
  int BorderSize() const;
  int FitAllowance() const;
  int UpdateAllowance() const;
  double FitZoom() const;

  std::unique_ptr<TBitmap> fBitmap;
  std::unique_ptr<TIEBitmap> fIEBitmap;
  std::unique_ptr<TImageIO> fIO;
  std::unique_ptr<TImageProc> fProc;
  std::int32_t fWidth = 0, fHeight = 0;
  bool fLoading = true;
  bool fDestroying = false;
  int fLock = 0;
  std::uint64_t fUpdateCount = 0;
  std::int32_t fDPIX = 300, fDPIY = 300;
  double fZoom = 100;
  std::int32_t fLayerWidth = 0, fLayerHeight = 0;
  TColor fBackground = clBtnFace;
  struct TSubscriber {
    TBitmapChangeHandle handle;
    TBitmapChangeEvent callback;
  };
  std::vector<TSubscriber> fSubscribers;
  TBitmapChangeHandle fNextHandle = 1;
};

}  // namespace ie
