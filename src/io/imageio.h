// The input/output object of the image view: loads a picture file into the
// view's container (or a container of its own), keeps the image parameters
// and completes resolution, alpha channel and file type after a load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/ieparams.h"
#include "image/ietypes.h"
#include "io/file_formats.h"
#include "io/progress.h"
#include "io/view_link.h"
#include "platform/object.h"

namespace ie {

class TIEBitmap;
class TBitmap;
class TStream;

enum TIEDialogsMeasureUnit : std::uint8_t {
  ieduInches = 0,
  ieduCm = 1,
  ieduSelectableDefInches = 2,
  ieduSelectableDefCm = 3,
};

class TImageIO : public TObject, public TIOParamsOwner {
 public:
  explicit TImageIO(TObject* Owner = nullptr);
  ~TImageIO() override;
  TImageIO(const TImageIO&) = delete;
  TImageIO& operator=(const TImageIO&) = delete;

  TObject* Owner() const { return fOwner; }

  // --- The image worked on.
  TIEBitmap* IEBitmap() const { return fIEBitmap; }
  TIEViewLink* AttachedImageView() const { return fView; }
  // Attaches to a view (its container becomes IEBitmap) or, with none,
  // detaches and takes a new container of its own.
  void SetAttachedImageView(TIEViewLink* V);
  TBitmap* AttachedBitmap() const { return fAttachedBitmap; }
  // A platform bitmap to read into when no view is attached; the own
  // container wraps it.
  void SetAttachedBitmap(TBitmap* B);

  TIOParamsVals& Params() { return *fParams; }
  bool Aborting() const { return fAborting; }
  void SetAborting(bool v) { fAborting = v; }
  bool NativePixelFormat() const { return fParams->IsNativePixelFormat; }
  void SetNativePixelFormat(bool v) { fParams->IsNativePixelFormat = v; }
  // The view's background when attached, else the object's own.
  TColor Background() const;
  void SetBackground(TColor c) { fBackground = c; }

  // --- Loading.
  // Chooses the reader by the name's extension. Failure shows in Aborting;
  // a file that cannot be opened raises EFOpenError.
  virtual void LoadFromFile(const std::string& FileName);
  // A BMP file whatever its extension.
  void LoadFromFileBMP(const std::string& FileName);
  // BMP data from the stream's position.
  void LoadFromStreamBMP(TStream& Stream);

  // Tells the attached view that its image changed.
  void Update();
  // Whether there is a container to work on, and (Allowed not empty) whether
  // its pixel format is one of Allowed.
  bool EnsureTargetImage(TIEPixelFormatSet Allowed);
  // A resolution below 2 becomes the default.
  void FixMissingDPI();
  // With AutoAdjustDPI: resamples so that both resolutions agree.
  void AdjustDPI();

  virtual void NotifyProgress(TObject* Sender, std::int32_t per);
  virtual void NotifyFinishWork();
  virtual void ApplyViewDPI();

  // 1 http://, 2 https://, 3 ftp://, else 0; letter case does not matter.
  static int UrlScheme(const std::string& FileName);

  // --- Options and events.
  bool AutoAdjustDPI = false;
  bool FilteredAdjustDPI = false;
  bool AsyncMode = false;  // background loads are not supported; kept false
  bool SimplifiedParamsDialogs = true;
  bool ChangeBackground = false;
  bool StreamHeaders = false;
  bool ResetPrinter = true;
  TPreviewParams PreviewsParams = 0;
  TIEDialogsMeasureUnit DialogsMeasureUnit = ieduInches;
  TIEDitherMethod DefaultDitherMethod = ieThreshold;
  // Print side, added with the printing code: PrintPreviewParams (the print
  // dialog's settings record), PrintingFilterOnSubsampling (fast linear),
  // MsgLanguage, PreviewFont and OnIOPreview.

  TIEProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;

 protected:
  // The synchronous BMP load into IEBitmap; NotifyFinishWork runs exactly
  // once however it ends.
  void ReadBMPIntoImage(TStream& Stream);

 private:
  // TIOParamsOwner
  bool ParamsOwnerAborting() const override { return fAborting; }
  void ParamsSetViewDpiX(std::int32_t v) override;
  void ParamsSetViewDpiY(std::int32_t v) override;
  bool ParamsPlatformBitmapSize(std::int32_t& w, std::int32_t& h) const override;

  void ViewBitmapChanged(TIEViewLink* view, bool destroying);
  void TakeOwnContainer();
  void LoadThroughRegistry(const TIEFileFormatInfo& row, const std::string& FileName);
  void FailWithoutReader();

  TObject* fOwner;
  std::unique_ptr<TIEBitmap> fOwnBitmap;
  TIEBitmap* fIEBitmap = nullptr;
  TIEViewLink* fView = nullptr;
  TIEViewLink::TBitmapChangeHandle fViewHandle = 0;
  TBitmap* fAttachedBitmap = nullptr;
  TColor fBackground = 0;
  bool fAborting = false;
  // The handler decoders report to: NotifyProgress.
  TIEProgressEvent fProgressHandler;
  TProgressRec fProgress;
  std::unique_ptr<TIOParamsVals> fParams;
};

}  // namespace ie
