// What the input/output object needs of the image view it is attached to:
// the view's container, its resolution, its update protocol and the
// notifications of bitmap changes and of its destruction.
#pragma once

#include <cstdint>
#include <functional>

#include "image/ietypes.h"

namespace ie {

class TIEBitmap;
class TBitmap;

class TIEViewLink {
 public:
  // Called with destroying false when the view's bitmap changed, and with
  // destroying true when the view is being destroyed.
  using TBitmapChangeEvent = std::function<void(TIEViewLink* view, bool destroying)>;
  // 0 is no registration.
  using TBitmapChangeHandle = std::uint64_t;

  virtual ~TIEViewLink() = default;

  // The view's image container; none when the view has none.
  virtual TIEBitmap* IEBitmap() = 0;
  // The platform bitmap the view draws.
  virtual TBitmap* Bitmap() = 0;

  virtual void LockUpdate() = 0;
  // Unlocks and, at lock 0, updates.
  virtual void UnLockUpdate() = 0;
  // Unlocks without updating.
  virtual void UnLockUpdateEx() = 0;
  virtual void Update() = 0;
  // Announces that the image content changed.
  virtual void ImageChange() = 0;

  // A zero value leaves the stored resolution unchanged.
  virtual void SetDPIX(std::int32_t dpiX) = 0;
  virtual void SetDPIY(std::int32_t dpiY) = 0;
  virtual std::int32_t DPIX() = 0;
  virtual std::int32_t DPIY() = 0;

  virtual TColor Background() = 0;

  virtual TBitmapChangeHandle RegisterBitmapChangeEvent(TBitmapChangeEvent callback) = 0;
  // A handle that is not registered, or 0, is ignored.
  virtual void RemoveBitmapChangeEvent(TBitmapChangeHandle handle) = 0;
};

}  // namespace ie
