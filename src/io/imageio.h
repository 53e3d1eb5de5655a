// The input/output object of the image view: loads a picture file into the
// view's container (or a container of its own), keeps the image parameters
// and completes resolution, alpha channel and file type after a load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/ieparams.h"
#include "image/ietypes.h"
#include "io/file_formats.h"
#include "io/progress.h"
#include "io/view_link.h"
#include "platform/object.h"
#include "print/dialog_captions.h"
#include "print/msg_language.h"
#include "print/print_image.h"
#include "print/print_layout.h"
#include "print/print_preview_params.h"
#include "print/resample_filter.h"

namespace ie {

class TIEBitmap;
class TBitmap;
class TStream;
class TCanvas;
class TPrinter;

class TfiePrnForm2;
class TImageIO;
// "cannot load FILE: REASON" after a failed load (no reason when the
// reader gave none), for the tools' messages.
std::string LoadFailureMessage(const TImageIO& io, const std::string& FileName);

enum TIEDialogType : std::uint8_t { iedtDialog = 0, iedtMaxi = 1 };

// The font of the print dialog. The default names the platform's dialog
// font, for which the window layer puts the system's sans-serif.
struct TIEFont {
  std::string Name = "MS Sans Serif";
  int Size = 8;  // points
};

// Called with the IO object and the print dialog just before it is shown.
using TIEIOPreviewEvent = std::function<void(TObject* Sender, TfiePrnForm2* PreviewForm)>;

// What shows the print dialog for an IO object: the window layer registers
// it; without one no dialog can be shown.
struct TPrintDialogRequest {
  std::string TaskName;
  bool PrintAnnotations = false;
  std::string Caption;
  // The printer is to be reset, and the runner does it (see below).
  bool ResetPrinter = false;
};
using TPrintPreviewDialogRunner =
    std::function<bool(TImageIO& io, TIEDialogType DialogType, const TPrintDialogRequest& request)>;
// `resetsPrinter`: the runner resets the printer itself, as its dialog
// shows (a printer whose queues are asked over the network need not hold
// the dialog up); otherwise the reset comes before it.
void SetPrintPreviewDialogRunner(TPrintPreviewDialogRunner runner, bool resetsPrinter = false);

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
  // Why the last load failed, as the reader's library put it; empty when it
  // gave no reason (or the load did not fail).
  const std::string& LoadFailure() const { return fProgress.Reason; }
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
  // A stand-in for the file's picture, to show while the whole one loads:
  // decoded no larger than it takes to fill fitWidth x fitHeight pixels
  // where the reader can reduce cheaply (a JPEG at 1/2, 1/4 or 1/8 of its
  // size), else the whole picture. The colours, orientation and alpha are
  // as a full load gives them, and so are the parameters (the whole
  // picture's size and resolution), so that the page is laid out as for
  // the whole picture. IsStandIn tells whether fewer pixels were decoded.
  void LoadStandInFromFile(const std::string& FileName, std::int32_t fitWidth, std::int32_t fitHeight);
  // Whether the container holds a reduced stand-in (until the next load).
  bool IsStandIn() const { return fStandIn; }
  // The picture's size in pixels: the container's, or for a stand-in the
  // whole picture's.
  std::int32_t PictureWidth() const;
  std::int32_t PictureHeight() const;
  // Takes the picture that `from` loaded, its pixels and what a load tells
  // of them, in place of this one's (a stand-in gives way to the whole
  // picture loaded elsewhere); `from` is left without a picture.
  void TakePicture(TImageIO& from);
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
  TMsgLanguage MsgLanguage = msSystem;
  TIEFont PreviewFont;
  TIEIOPreviewEvent OnIOPreview;
  // The print dialog's choices, kept from one dialog to the next.
  TIOPrintPreviewParams& PrintPreviewParams() { return *fPrintPreviewParams; }

  // The modal print preview dialog on the image: resets the printer (with
  // ResetPrinter), then shows the dialog when there is an image wider or
  // taller than 1 pixel. True when the user printed it with OK.
  bool DoPrintPreviewDialog(TIEDialogType DialogType, const std::string& TaskName,
                            bool PrintAnnotations, const std::string& Caption);

  // --- Printing (imageio_print.cpp). Margins and sizes are inches; the
  // image prints at the attached view's DPIX x DPIY, else at Params' DpiX x
  // DpiY. Without an image container nothing is drawn.
  // Filter for images printed smaller than their pixel size.
  TResampleFilter PrintingFilterOnSubsampling = rfFastLinear;
  // The image laid out on the current page of PrtCanvas (none: the global
  // printer's canvas). The caller brackets it with BeginDoc and EndDoc.
  void PrintImage(TCanvas* PrtCanvas, double MarginLeft, double MarginTop, double MarginRight,
                  double MarginBottom, TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                  TIESize Size, double SpecWidth, double SpecHeight, double GammaCorrection);
  // DestBitmap redrawn as a 24-bit picture of the printer's page (none: the
  // global printer), at most MaxBitmapWidth - 5 by MaxBitmapHeight - 5.
  void PreviewPrintImage(TBitmap& DestBitmap, std::int32_t MaxBitmapWidth,
                         std::int32_t MaxBitmapHeight, TPrinter* PrinterObj, double MarginLeft,
                         double MarginTop, double MarginRight, double MarginBottom,
                         TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size,
                         double SpecWidth, double SpecHeight, double GammaCorrection);
  // Where PrintImage puts the image on the printer's page (none: the global
  // printer), in inches.
  TInchRect PrintedBox(TPrinter* PrinterObj, double MarginLeft, double MarginTop,
                       double MarginRight, double MarginBottom, TIEVerticalPos VerticalPos,
                       TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth,
                       double SpecHeight);
  // Before a load whose picture will be fitted to the page: asks the
  // readers that can (JPEG) to decode no more pixels than the printer's
  // page holds inside the margins (inches), the picture's resolution
  // shrinking with them.
  void FitLoadsToPage(TPrinter& printer, double MarginLeft, double MarginTop, double MarginRight,
                      double MarginBottom);
  // The image into the box (x, y, Width, Height) at PrtCanvas's resolution
  // (none: the global printer's canvas).
  void PrintImagePos(TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                     double GammaCorrection);
  void PrintImageEx(TCanvas& canvas, int dpix, int dpiy, double pageWidth, double pageHeight,
                    double MarginLeft, double MarginTop, double MarginRight, double MarginBottom,
                    TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos, TIESize Size,
                    double SpecWidth, double SpecHeight, double GammaCorrection);
  void PrintImagePosEx(TCanvas& canvas, int dpix, int dpiy, double x, double y, double width,
                       double height, double GammaCorrection);
  // What the print operations draw: the container when the attached-image
  // check passes, the image's resolution and the filter; for a sheet of
  // several pictures, each from its own IO object.
  TPrintSource PrintSource();
  // The print trace file, one for the whole process; empty: no trace.
  static const std::string& PrintLogFile();
  static void SetPrintLogFile(const std::string& name);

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
  bool fStandIn = false;
  // The handler decoders report to: NotifyProgress.
  TIEProgressEvent fProgressHandler;
  TProgressRec fProgress;
  std::unique_ptr<TIOParamsVals> fParams;
  std::unique_ptr<TIOPrintPreviewParams> fPrintPreviewParams;
};

}  // namespace ie
