#include "io/imageio.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/pixel_convert.h"
#include "io/bmp_decoder.h"
#include "platform/bitmap.h"
#include "platform/checked.h"
#include "platform/sysutils.h"
#include "platform/wide_file_stream.h"
#include "print/resample_ex.h"
#include "print/stretch_nearest.h"

namespace ie {

namespace {

// The format table's FileType for BMP. LoadFromFile compares against it to pick the BMP decoder,
// and ReadBMPIntoImage records it in the parameters.
constexpr std::int32_t kFileTypeBMP = 5;
// Read only; others may read but not write.
constexpr std::uint16_t kLoadMode = fmOpenRead | fmShareDenyWrite;

}  // namespace

// The handler captures this and is copied into fProgress before each read, so decoder progress
// reaches the virtual NotifyProgress. The parameters get this as their owner, so setting their DPI
// calls back into ParamsSetViewDpiX/Y.
TImageIO::TImageIO(TObject* Owner) : fOwner(Owner) {
  TakeOwnContainer();
  fProgressHandler = [this](TObject* Sender, std::int32_t per) { NotifyProgress(Sender, per); };
  fParams = std::make_unique<TIOParamsVals>(this);
  fPrintPreviewParams = std::make_unique<TIOPrintPreviewParams>();
}

TImageIO::~TImageIO() {
  // The view holds a callback that captures this, so it must be unregistered before the object
  // goes.
  if (fView != nullptr) fView->RemoveBitmapChangeEvent(fViewHandle);
}

void TImageIO::TakeOwnContainer() {
  fOwnBitmap = std::make_unique<TIEBitmap>();
  fIEBitmap = fOwnBitmap.get();
}

TColor TImageIO::Background() const { return fView != nullptr ? fView->Background() : fBackground; }

void TImageIO::SetAttachedImageView(TIEViewLink* V) {
  // Unregistering from the old view first stops a later callback from it from replacing fIEBitmap.
  // With V null, a fresh own container replaces whatever was there.
  if (fView != nullptr) fView->RemoveBitmapChangeEvent(fViewHandle);
  fViewHandle = 0;
  fView = V;
  if (V == nullptr) {
    TakeOwnContainer();
    return;
  }
  // From here fIEBitmap points into the view's container, so the own one is released. The view
  // keeps ownership of its container.
  fOwnBitmap.reset();
  fIEBitmap = V->IEBitmap();
  if (fIEBitmap == nullptr) {
    // A view without a container: work on its platform bitmap through a
    // container of our own.
    TakeOwnContainer();
    fOwnBitmap->EncapsulateTBitmap(V->Bitmap(), false);
  }
  // With a view attached, its container is the target. A leftover attached bitmap would otherwise
  // be re-wrapped into it by EnsureTargetImage on every load.
  fAttachedBitmap = nullptr;
  fViewHandle = V->RegisterBitmapChangeEvent(
      [this](TIEViewLink* view, bool destroying) { ViewBitmapChanged(view, destroying); });
}

void TImageIO::ViewBitmapChanged(TIEViewLink* view, bool destroying) {
  if (destroying) {
    // The view's container goes with the view: keep a container of our own
    // so that the object stays usable rather than pointing at freed memory.
    fView = nullptr;
    fViewHandle = 0;
    // fOwnBitmap is null exactly when fIEBitmap pointed into the view, so only then is a new
    // container needed.
    if (fOwnBitmap == nullptr) TakeOwnContainer();
    return;
  }
  // A view that reports no container leaves fIEBitmap as it was. Either way the view's resolution
  // is copied into the parameters.
  if (TIEBitmap* b = view->IEBitmap()) {
    fOwnBitmap.reset();
    fIEBitmap = b;
  }
  fParams->SetDpiX(view->DPIX());
  fParams->SetDpiY(view->DPIY());
}

void TImageIO::SetAttachedBitmap(TBitmap* B) {
  fAttachedBitmap = B;
  // Wrapped at once only into the own container and only with no view. EnsureTargetImage wraps it
  // again before each load, so later size changes of B are picked up.
  if (B != nullptr && fView == nullptr && fOwnBitmap != nullptr) fOwnBitmap->EncapsulateTBitmap(B, false);
}

void TImageIO::ParamsSetViewDpiX(std::int32_t v) {
  if (fView == nullptr) return;
  // Same lock and unlock bracket as ApplyViewDPI, around the single setting.
  fView->LockUpdate();
  fView->SetDPIX(v);
  fView->UnLockUpdateEx();
}

void TImageIO::ParamsSetViewDpiY(std::int32_t v) {
  if (fView == nullptr) return;
  fView->LockUpdate();
  fView->SetDPIY(v);
  fView->UnLockUpdateEx();
}

// The attached bitmap takes precedence. Otherwise the container counts only when its pixels live
// in a platform bitmap (location ieTBitmap). False tells the parameters that there is no such
// size.
bool TImageIO::ParamsPlatformBitmapSize(std::int32_t& w, std::int32_t& h) const {
  if (fAttachedBitmap != nullptr) {
    w = fAttachedBitmap->Width();
    h = fAttachedBitmap->Height();
    return true;
  }
  if (fIEBitmap != nullptr && fIEBitmap->Location() == ieTBitmap) {
    w = fIEBitmap->Width();
    h = fIEBitmap->Height();
    return true;
  }
  return false;
}

int TImageIO::UrlScheme(const std::string& FileName) {
  const std::string s = LowerCaseAscii(FileName);
  if (s.rfind("http://", 0) == 0) return 1;
  if (s.rfind("https://", 0) == 0) return 2;
  if (s.rfind("ftp://", 0) == 0) return 3;
  return 0;
}

void TImageIO::FailWithoutReader() {
  // The reason goes into fProgress, so LoadFailure and LoadFailureMessage report it. The finish
  // event still fires so that listeners see the load end.
  fAborting = true;
  fProgress.Reason = "no reader for this kind of file";
  NotifyFinishWork();
}

void TImageIO::LoadFromFile(const std::string& FileName) {
  fStandIn = false;
  if (fIEBitmap == nullptr) return;
  if (FileName.empty()) return FailWithoutReader();
  // Neither internet addresses nor video files have a loader here.
  if (UrlScheme(FileName) != 0) return FailWithoutReader();
  // Lowercased so that ".BMP" and ".bmp" find the same table row.
  const std::string ext = LowerCaseAscii(FileExtension(FileName));
  if (ext == ".avi") return FailWithoutReader();
  const TIEFileFormatInfo* row = FindFileFormatByExtension(ext);
  if (row == nullptr) return FailWithoutReader();
  if (row->InternalFormat) {
    if (row->FileType == kFileTypeBMP) return LoadFromFileBMP(FileName);
    // Of the other built-in formats those with a library behind them read
    // through the registry; the two write-only ones go on there too, where
    // they find no reader.
    if (!HasInternalReader(row->FileType) && row->FileType != 17 && row->FileType != 18)
      return FailWithoutReader();
  }
  // Formats without the internal flag, and built-in ones that have a reader, go through the
  // registry.
  LoadThroughRegistry(*row, FileName);
}

void TImageIO::LoadStandInFromFile(const std::string& FileName, std::int32_t fitWidth, std::int32_t fitHeight) {
  TIOParamsVals& p = *fParams;
  // The old fit limits are captured before they are overwritten. The destructor restores them and
  // clears LoadStandIn on every exit, including an exception from LoadFromFile, so later full
  // loads are not reduced.
  struct TRestore {
    TIOParamsVals& p;
    std::int32_t w, h;
    ~TRestore() {
      p.LoadFitWidth = w;
      p.LoadFitHeight = h;
      p.LoadStandIn = false;
    }
  } restore{p, p.LoadFitWidth, p.LoadFitHeight};
  // Limits are clamped to at least one pixel. For example, a fit of 0 x 300 becomes 1 x 300.
  p.LoadFitWidth = std::max(1, fitWidth);
  p.LoadFitHeight = std::max(1, fitHeight);
  p.LoadStandIn = true;
  LoadFromFile(FileName);
  // True only after a successful load whose decoded size differs from the full size in the
  // parameters. A reader that ignored the limits leaves equal sizes, so the result is false.
  fStandIn = !fAborting && fIEBitmap != nullptr && !fIEBitmap->IsEmpty() &&
             (fIEBitmap->Width() != p.Width || fIEBitmap->Height() != p.Height);
}

std::int32_t TImageIO::PictureWidth() const {
  if (fStandIn) return fParams->Width;
  return fIEBitmap != nullptr ? fIEBitmap->Width() : 0;
}

std::int32_t TImageIO::PictureHeight() const {
  if (fStandIn) return fParams->Height;
  return fIEBitmap != nullptr ? fIEBitmap->Height() : 0;
}

void TImageIO::TakePicture(TImageIO& from) {
  if (&from == this || fIEBitmap == nullptr || from.fIEBitmap == nullptr) return;
  // A container wrapping a platform bitmap must keep that bitmap. The pixels are copied in and the
  // source is freed, instead of switching containers.
  if (fIEBitmap->EncapsulatedFromTBitmap()) {
    // A view's platform bitmap stays the view's: the pixels are copied in.
    fIEBitmap->Assign(from.fIEBitmap);
    from.fIEBitmap->FreeImage(true);
  } else {
    from.fIEBitmap->SwitchTo(*fIEBitmap);
  }
  TIOParamsVals& p = *fParams;
  const TIOParamsVals& q = *from.fParams;
  p.FileName = q.FileName;
  p.FileType = q.FileType;
  p.Width = q.Width;
  p.Height = q.Height;
  p.OriginalWidth = q.OriginalWidth;
  p.OriginalHeight = q.OriginalHeight;
  p.BitsPerSample = q.BitsPerSample;
  p.SamplesPerPixel = q.SamplesPerPixel;
  // The exact resolutions are carried over, not just the rounded integer DpiX/DpiY.
  p.SetExactDpi(q.ExactDpiX(q.DpiX()), q.ExactDpiY(q.DpiY()));
  p.Encoded = q.Encoded;
  // The encoded data moves: the source drops its reference after this copy.
  from.fParams->Encoded.reset();
  fAborting = false;
  fStandIn = false;
  fProgress.Reason.clear();
  ApplyViewDPI();
  Update();
}

void TImageIO::LoadThroughRegistry(const TIEFileFormatInfo& row, const std::string& FileName) {
  // The file name and type are cleared before anything can fail, so a failure leaves no stale
  // values.
  fParams->FileName.clear();
  fParams->FileType = 0;
  fParams->ResetInfo();
  if (!row.ReadFunction) return FailWithoutReader();
  // Set before the container check, so a missing or unusable container reads as aborted. That
  // return sends no finish event.
  fAborting = true;
  if (!EnsureTargetImage(0)) return;
  // If opening the file throws, fAborting stays true and the exception leaves the method.
  TIEWideFileStream stream(FileName, kLoadMode);
  fAborting = false;
  fProgress = TProgressRec{};
  fProgress.fOnProgress = fProgressHandler;
  fProgress.Sender = this;
  // The reader can stop the load by setting fAborting through this pointer, and its result is read
  // from fAborting below.
  fProgress.Aborting = &fAborting;
  fParams->FileName = FileName;
  fParams->FileType = row.FileType;
  // A reader that finds alpha puts it into the channel; none is kept from
  // the previous picture.
  fIEBitmap->RemoveAlphaChannel(false, clWhite);
  try {
    row.ReadFunction(stream, *fIEBitmap, *fParams, fProgress, false);
  } catch (const std::exception& e) {
    fAborting = true;
    // A reason the reader already set is kept; the exception text only fills an empty one.
    if (fProgress.Reason.empty()) fProgress.Reason = e.what();
  }
  // Resolution fixes follow only a successful read. The view is updated and the finish event is
  // sent either way.
  if (!fAborting) {
    FixMissingDPI();
    if (AutoAdjustDPI) AdjustDPI();
    ApplyViewDPI();
  }
  Update();
  NotifyFinishWork();
}

void TImageIO::LoadFromFileBMP(const std::string& FileName) {
  TIEWideFileStream stream(FileName, kLoadMode);
  ReadBMPIntoImage(stream);
  // Set after the read because ReadBMPIntoImage clears the file name.
  fParams->FileName = FileName;
}

void TImageIO::LoadFromStreamBMP(TStream& Stream) { ReadBMPIntoImage(Stream); }

void TImageIO::ReadBMPIntoImage(TStream& Stream) {
  fStandIn = false;
  fAborting = false;
  fProgress.Reason.clear();
  fProgress.Aborting = &fAborting;
  // The catch sends the finish event and rethrows, so NotifyFinishWork runs exactly once whether
  // the decoder returns or throws.
  try {
    if (EnsureTargetImage(0)) {
      fParams->ResetInfo();
      fProgress.fOnProgress = fProgressHandler;
      fProgress.Sender = this;
      fIEBitmap->RemoveAlphaChannel(false, clWhite);
      std::unique_ptr<TIEMask> mask;
      DecodeBmpStream(Stream, *fIEBitmap, 0, *fParams, fProgress, false, false, mask,
                      !fParams->BMP_HandleTransparency);
      FixMissingDPI();
      // A transparency mask from the decoder becomes the alpha channel. The channel was removed
      // just before decoding, so no alpha survives from the previous picture.
      if (mask) {
        fIEBitmap->AlphaChannel()->CopyFromTIEMask(mask.get());
        mask.reset();
      }
      if (AutoAdjustDPI) AdjustDPI();
      ApplyViewDPI();
      fParams->FileName.clear();
      fParams->FileType = kFileTypeBMP;
      Update();
    }
  } catch (...) {
    NotifyFinishWork();
    throw;
  }
  NotifyFinishWork();
}

std::string LoadFailureMessage(const TImageIO& io, const std::string& FileName) {
  // For example, "cannot load a.png: bad header", or just "cannot load a.png" when no reason was
  // given.
  return "cannot load " + FileName + (io.LoadFailure().empty() ? std::string() : ": " + io.LoadFailure());
}

void TImageIO::FixMissingDPI() {
  // Zero, one and negative values all take the default. Values of 2 and above are kept.
  if (fParams->DpiX() < 2) fParams->SetDpiX(IEDefaultDpi().X);
  if (fParams->DpiY() < 2) fParams->SetDpiY(IEDefaultDpi().Y);
}

void TImageIO::AdjustDPI() {
  if (!EnsureTargetImage(0)) return;
  TIOParamsVals& p = *fParams;
  // A stand-in (fewer pixels than the picture) is only shown: the whole
  // picture is the one resampled.
  if (fIEBitmap->Width() != p.Width || fIEBitmap->Height() != p.Height) return;
  const std::int32_t dx = p.DpiX(), dy = p.DpiY();
  if (dx == dy || dx < 1 || dy < 1) return;
  if (fIEBitmap->Width() < 1 || fIEBitmap->Height() < 1 || p.Width < 1 || p.Height < 1) return;

  // Only the shorter side is resampled; a square image counts as tall. For example, 1000x500 at
  // 300x150 dpi gives newH = trunc(500/150*300) = 1000 and DpiY 300. The same width and height at
  // 150x300 dpi give newH = 250 and DpiY 150.
  std::int64_t newW = p.Width, newH = p.Height;
  const bool tall = !(p.Height < p.Width);
  if (!tall) {
    newH = static_cast<std::int64_t>(std::trunc(static_cast<double>(p.Height) / dy * dx));
  } else {
    newW = static_cast<std::int64_t>(std::trunc(static_cast<double>(p.Width) / dx * dy));
  }
  // A size that rounds to nothing, or that no container should hold, leaves
  // the image as it is.
  const TIEPixelFormat format = FilteredAdjustDPI ? ie24RGB : fIEBitmap->PixelFormat();
  // RowLength and ImageBytes give no value when a size cannot be represented. The filtered path
  // sizes the result as 24-bit, because it resamples in that format.
  const auto row = RowLength(newW, IEBitsPerPixel(format));
  const auto bytes = row ? ImageBytes(*row, newH) : std::nullopt;
  if (newW < 1 || newH < 1 || newW > INT32_MAX || newH > INT32_MAX || !bytes || *bytes > kMaxBmpImageBytes) return;

  std::unique_ptr<TIEBitmap> alpha;
  // The alpha channel is copied before the container is replaced, then stretched into the new
  // channel afterwards.
  if (fIEBitmap->HasAlphaChannel()) alpha = std::make_unique<TIEBitmap>(fIEBitmap->AlphaChannel());

  auto resized = std::make_unique<TIEBitmap>();
  if (FilteredAdjustDPI) {
    // The container is converted to 24-bit in place first. A failed conversion or allocation
    // returns before Assign, leaving the parameters unchanged.
    if (fIEBitmap->PixelFormat() != ie24RGB && !ConvertTo24RGB(*fIEBitmap)) return;
    if (!resized->Allocate(static_cast<std::int32_t>(newW), static_cast<std::int32_t>(newH), ie24RGB)) return;
    ResampleEx(*fIEBitmap, *resized);
  } else {
    if (!resized->Allocate(static_cast<std::int32_t>(newW), static_cast<std::int32_t>(newH), format)) return;
    StretchNearest(*fIEBitmap, *resized);
  }
  fIEBitmap->Assign(resized.get());
  resized.reset();
  // Only an image that was resampled gets the evened-out resolution.
  if (!tall) {
    p.SetDpiY(dx);
    p.Height = static_cast<std::int32_t>(newH);
  } else {
    p.SetDpiX(dy);
    p.Width = static_cast<std::int32_t>(newW);
  }

  if (alpha) {
    TIEBitmap* channel = fIEBitmap->AlphaChannel();
    // The channel is reallocated at its own size when its format differs from the copy's, so
    // StretchNearest gets matching formats.
    if (channel != nullptr && channel->PixelFormat() != alpha->PixelFormat())
      channel->Allocate(channel->Width(), channel->Height(), alpha->PixelFormat());
    if (channel != nullptr) StretchNearest(*alpha, *channel);
  }
}

void TImageIO::ApplyViewDPI() {
  if (fView == nullptr) return;
  fView->LockUpdate();
  fView->SetDPIX(fParams->DpiX());
  fView->SetDPIY(fParams->DpiY());
  fView->UnLockUpdateEx();
}

void TImageIO::Update() {
  // A container written into an attached platform bitmap gets its alpha channel removed before the
  // bitmap is marked modified.
  if (fAttachedBitmap != nullptr && fIEBitmap != nullptr) fIEBitmap->RemoveAlphaChannel(false, clWhite);
  if (fView != nullptr) {
    fView->Update();
    fView->ImageChange();
  } else if (fAttachedBitmap != nullptr) {
    fAttachedBitmap->Modified = true;
  }
}

bool TImageIO::EnsureTargetImage(TIEPixelFormatSet Allowed) {
  if (fIEBitmap == nullptr) return false;
  // Re-wrapped on every call so that the attached bitmap's current size and pixels are the target.
  if (fAttachedBitmap != nullptr) fIEBitmap->EncapsulateTBitmap(fAttachedBitmap, false);
  // Allowed 0 accepts any format. Otherwise the container's format must be in the set; for
  // example, a set holding only ie24RGB rejects any other format.
  return Allowed == 0 || (Allowed & PixelFormatSet(fIEBitmap->PixelFormat())) != 0;
}

void TImageIO::NotifyProgress(TObject* Sender, std::int32_t per) {
  if (OnProgress) OnProgress(Sender, per);
}

void TImageIO::NotifyFinishWork() {
  // Sends 100 through the handler first, so OnProgress sees completion before OnFinishWork fires.
  if (fProgressHandler) fProgressHandler(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

}  // namespace ie
