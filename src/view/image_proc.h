// The processing companion of an image view. Here it holds the bounded undo
// and redo buffers of the view's image: saving, restoring and clearing steps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/ietypes.h"
#include "platform/object.h"

namespace ie {

class TIEBitmap;
class TImageView;

enum TIEUndoSource : std::uint8_t {
  ieuUnknown = 0,
  ieuImage = 1,
  ieuSelection = 2,
  ieuObject = 3,
  ieuLayer = 4,
  ieuFullLayer = 5,
  ieuObjectsAndLayers = 6,
};

using TIESaveUndoEvent = std::function<void(TObject* Sender, TIEUndoSource Source)>;

class TImageProc : public TObject {
 public:
  // Owner: the view that creates it (AutoUndo is then on); none for a
  // stand-alone companion working on its own image.
  explicit TImageProc(TObject* Owner = nullptr);
  ~TImageProc() override;
  TImageProc(const TImageProc&) = delete;
  TImageProc& operator=(const TImageProc&) = delete;

  // Attach to a view (its container becomes the working image) or detach
  // (nullptr: the companion keeps working with no view and no image).
  void SetAttachedImageView(TImageView* view);
  TImageView* AttachedImageView() const { return fView; }
  // The image steps are taken from and restored into.
  TIEBitmap* WorkingImage() const { return fImage; }
  // Works on an image of the caller's, without a view.
  void SetAttachedIEBitmap(TIEBitmap* image);

  void SaveUndo(TIEUndoSource Source = ieuImage);
  void SaveUndoCaptioned(const std::string& Caption, TIEUndoSource Source = ieuImage);
  void Undo(bool AutoRedo = false) { UndoAt(0, AutoRedo); }
  void UndoAt(int Position, bool AutoRedo = false);
  void ClearUndo();
  void ClearUndoAt(int Position);
  void ClearAllUndo();
  bool CanUndo() const { return !fUndo.empty(); }
  int UndoCount() const { return static_cast<int>(fUndo.size()); }
  std::string UndoCaptions(int index) const;
  void SetUndoCaptions(int index, const std::string& caption);

  void SaveRedo(TIEUndoSource Source = ieuImage);
  void SaveRedoCaptioned(const std::string& Caption, TIEUndoSource Source = ieuImage);
  void Redo() { RedoAt(0); }
  void RedoAt(int Position);
  void ClearRedo();
  void ClearRedoAt(int Position);
  void ClearAllRedo();
  bool CanRedo() const { return !fRedo.empty(); }
  int RedoCount() const { return static_cast<int>(fRedo.size()); }
  std::string RedoCaptions(int index) const;
  void SetRedoCaptions(int index, const std::string& caption);

  int UndoLimit = 1;
  TIELocation UndoLocation = ieFile;
  bool AutoUndo;
  TIESaveUndoEvent OnSaveUndo;

 private:
  // One saved state. Only image steps carry data here: the other sources
  // save view state (selection, vector objects, layers) that this program's
  // views do not have, so they store nothing.
  struct TStep {
    std::unique_ptr<TIEBitmap> image;
    TIEUndoSource source;
    std::string caption;
  };
  using TSteps = std::vector<TStep>;

  bool Save(TSteps& list, TIEUndoSource Source);
  bool SaveCaptioned(TSteps& list, const std::string& Caption, TIEUndoSource Source);
  void Restore(TSteps& list, int Position, bool saveRedoFirst);
  static void ClearAt(TSteps& list, int Position);
  static std::string CaptionAt(const TSteps& list, int index);
  static void SetCaptionAt(TSteps& list, int index, const std::string& caption);
  bool ImageSavable() const;

  TImageView* fView = nullptr;
  TIEBitmap* fImage = nullptr;
  std::unique_ptr<TIEBitmap> fOwnImage;
  std::uint64_t fSubscription = 0;
  TSteps fUndo, fRedo;
};

}  // namespace ie
