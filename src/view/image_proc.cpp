/*
 * Keeps two bounded lists of image snapshots, undo and redo, for a working image. That image is an
 * attached view's container, an image the caller lends, or one the object owns. Save copies the
 * working image onto the end of a list, and Restore copies an entry back, counting positions from
 * the newest. While a view is attached, a subscription keeps fImage on the view's current
 * container and moves to a fresh owned image when the view dies. fSubscription holds that handle,
 * with 0 meaning none.
 */
#include "view/image_proc.h"

#include "image/iebitmap.h"
#include "view/image_view.h"

namespace ie {

TImageProc::TImageProc(TObject* Owner) : AutoUndo(Owner != nullptr) {
  fOwnImage = std::make_unique<TIEBitmap>();
  fImage = fOwnImage.get();
}

TImageProc::~TImageProc() {
  SetAttachedImageView(nullptr);
  ClearAllUndo();
  ClearAllRedo();
}

void TImageProc::SetAttachedImageView(TImageView* view) {
  // The old view is needed to unsubscribe, so this runs before fView is replaced. A handle of 0
  // means no subscription, because the view hands out handles from 1.
  if (fView && fSubscription != 0) fView->RemoveBitmapChangeEvent(fSubscription);
  fSubscription = 0;
  fView = view;
  if (!view) {
    // Detached: the companion keeps working, on an image of its own.
    if (!fOwnImage) fOwnImage = std::make_unique<TIEBitmap>();
    fImage = fOwnImage.get();
    return;
  }
  fOwnImage.reset();
  fImage = view->IEBitmap();
  fSubscription = view->RegisterBitmapChangeEvent(
      [this](TIEViewLink* v, bool destroying) {
        // When the view is being destroyed its container goes too, so the companion drops the view
        // without unsubscribing and moves to a new, empty image. Any other notice just follows the
        // view's current container.
        if (destroying) {
          fView = nullptr;
          fSubscription = 0;
          fOwnImage = std::make_unique<TIEBitmap>();
          fImage = fOwnImage.get();
        } else {
          fImage = v->IEBitmap();
        }
      });
}

void TImageProc::SetAttachedIEBitmap(TIEBitmap* image) {
  SetAttachedImageView(nullptr);
  if (image) {
    fOwnImage.reset();
    fImage = image;
  }
}

bool TImageProc::ImageSavable() const {
  return fImage && fImage->Width() >= 2 && fImage->Height() >= 2;
}

bool TImageProc::Save(TSteps& list, TIEUndoSource Source) {
  if (UndoLimit <= 0) return false;
  if (Source == ieuImage && !fImage) return false;  // nothing saved, no event
  bool stored = false;
  if (Source == ieuImage && ImageSavable()) {
    auto copy = std::make_unique<TIEBitmap>();
    // With the file location and no threshold, the copy's pixels stay in a
    // temporary file whatever their size.
    copy->MinFileSize = 0;
    copy->SetLocation(UndoLocation);
    copy->Assign(fImage);
    copy->UndoInfo = reinterpret_cast<void*>(static_cast<std::intptr_t>(fView ? 0 : -1));
    while (static_cast<int>(list.size()) >= UndoLimit) list.erase(list.begin());
    list.push_back(TStep{std::move(copy), Source, std::string()});
    stored = true;
  }
  // The event fires even when nothing was stored, both for non-image sources and for an image
  // smaller than 2×2.
  if (OnSaveUndo) OnSaveUndo(this, Source);
  return stored;
}

bool TImageProc::SaveCaptioned(TSteps& list, const std::string& Caption, TIEUndoSource Source) {
  // Because the size is checked first, an image too small to save fires no OnSaveUndo here, unlike
  // Save. A non-image source passes this check, but Save returns false for it, so no caption is
  // set.
  if (!ImageSavable()) return false;
  if (!Save(list, Source)) return false;
  list.back().caption = Caption;
  return true;
}

void TImageProc::SaveUndo(TIEUndoSource Source) { Save(fUndo, Source); }
void TImageProc::SaveRedo(TIEUndoSource Source) { Save(fRedo, Source); }
void TImageProc::SaveUndoCaptioned(const std::string& Caption, TIEUndoSource Source) {
  SaveCaptioned(fUndo, Caption, Source);
}
void TImageProc::SaveRedoCaptioned(const std::string& Caption, TIEUndoSource Source) {
  SaveCaptioned(fRedo, Caption, Source);
}

void TImageProc::Restore(TSteps& list, int Position, bool saveRedoFirst) {
  if (!fImage) return;
  const int n = static_cast<int>(list.size());
  if (n == 0 || Position < 0 || Position >= n) return;
  // Position 0 is the newest entry, at the back. With three entries, Position 0 reads index 2 and
  // Position 2 reads index 0. The entry stays in the list afterwards.
  TStep& step = list[static_cast<size_t>(n - Position - 1)];
  // The current image goes to redo before it is overwritten, and this happens even for a step that
  // carries no image.
  if (saveRedoFirst) SaveRedo(step.source);
  if (step.source != ieuImage || !step.image) return;
  // This view has one layer: whatever layer index the step names, clamped,
  // is the view's own container.
  TIEBitmap* target = fView ? fView->IEBitmap() : fImage;
  target->Assign(step.image.get());
  if (fView) {
    fView->Update();
    fView->ImageChange();
  }
}

void TImageProc::UndoAt(int Position, bool AutoRedo) { Restore(fUndo, Position, AutoRedo); }
void TImageProc::RedoAt(int Position) { Restore(fRedo, Position, false); }

void TImageProc::ClearAt(TSteps& list, int Position) {
  const int n = static_cast<int>(list.size());
  if (Position < 0 || Position >= n) return;
  // Positions count from the newest, as in Restore, so ClearUndo and ClearRedo drop the most
  // recent entry.
  list.erase(list.begin() + (n - Position - 1));
}

void TImageProc::ClearUndo() { ClearAt(fUndo, 0); }
void TImageProc::ClearUndoAt(int Position) { ClearAt(fUndo, Position); }
void TImageProc::ClearAllUndo() { fUndo.clear(); }
void TImageProc::ClearRedo() { ClearAt(fRedo, 0); }
void TImageProc::ClearRedoAt(int Position) { ClearAt(fRedo, Position); }
void TImageProc::ClearAllRedo() { fRedo.clear(); }

std::string TImageProc::CaptionAt(const TSteps& list, int index) {
  const int n = static_cast<int>(list.size());
  if (index < 0 || index >= n) return {};
  return list[static_cast<size_t>(n - index - 1)].caption;
}

void TImageProc::SetCaptionAt(TSteps& list, int index, const std::string& caption) {
  const int n = static_cast<int>(list.size());
  if (index < 0 || index >= n) return;
  list[static_cast<size_t>(n - index - 1)].caption = caption;
}

std::string TImageProc::UndoCaptions(int index) const { return CaptionAt(fUndo, index); }
void TImageProc::SetUndoCaptions(int index, const std::string& caption) { SetCaptionAt(fUndo, index, caption); }
std::string TImageProc::RedoCaptions(int index) const { return CaptionAt(fRedo, index); }
void TImageProc::SetRedoCaptions(int index, const std::string& caption) { SetCaptionAt(fRedo, index, caption); }

}  // namespace ie
