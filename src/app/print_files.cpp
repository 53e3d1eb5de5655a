#include "app/print_files.h"

#include <filesystem>

#include "app/program_args.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/sysutils.h"
#include "platform/termination.h"
#include "print/dialog_notes.h"
#include "print/printer.h"
#include "view/image_view.h"

namespace ie {
namespace {

void PrintOn(TPrinter& printer, TImageIO& io, const TPrintValues& v) {
  io.PrintImage(&printer.Canvas(), v.MarginLeft, v.MarginTop, v.MarginRight, v.MarginBottom,
                v.VerticalPos, v.HorizontalPos, v.Size, v.SpecWidth, v.SpecHeight, v.Gamma);
}

// A picture loaded the way the program loads it: into a hidden view, which
// lends the picture's resolution to the print.
class TLoadedFile {
 public:
  // `onProgress`, if any, hears how the load goes.
  explicit TLoadedFile(const std::string& name, TIEProgressEvent onProgress = nullptr) {
    fView.Loaded();
    fView.IO()->OnProgress = std::move(onProgress);
    LoadPictureFile(*fView.IO(), name);
  }
  TImageIO& IO() { return *fView.IO(); }

 private:
  TImageView fView;
};

}  // namespace

bool HasLoadedPicture(TImageIO& io) {
  return !io.Aborting() && io.Params().Width > 0 && io.Params().Height > 0;
}

namespace {

// Raises naming `name` when its load into io gave no picture.
void CheckLoadedPicture(TImageIO& io, const std::string& name) {
  if (!HasLoadedPicture(io)) throw EInvalidGraphic("\"" + name + "\" is not a picture that can be printed");
}

}  // namespace

void LoadPictureFile(TImageIO& io, const std::string& name) {
  // A file that cannot be opened raises with its name already.
  io.LoadFromFile(name);
  CheckLoadedPicture(io, name);
}

TPrintFiles::TPrintFiles(std::vector<std::string> files) : fFiles(std::move(files)) {}

namespace {

// The dialog shows nothing of a picture of one pixel (it does not open).
void CheckShownPicture(TImageIO& io, const std::string& name) {
  TIEBitmap* image = io.IEBitmap();
  if (image == nullptr || (io.PictureWidth() <= 1 && io.PictureHeight() <= 1))
    throw EInvalidGraphic("\"" + name + "\" is too small to print (1 x 1 pixel)");
}

}  // namespace

void TPrintFiles::Prepare(TImageIO& io) {
  if (fFiles.empty()) return;
  LoadPictureFile(io, fFiles.front());
  CheckShownPicture(io, fFiles.front());
  for (std::size_t i = 1; i < fFiles.size(); ++i) TLoadedFile check(fFiles[i]);
}

void TPrintFiles::PrepareFirst(TImageIO& io, std::int32_t fitWidth, std::int32_t fitHeight) {
  if (fFiles.empty()) return;
  LoadPage(io, 1, fitWidth, fitHeight);
  CheckShownPicture(io, fFiles.front());
}

std::string TPrintFiles::LoadingNote(std::size_t file, TMsgLanguage lang) const {
  if (lang == msSystem) lang = CurrentSystemMsgLanguage();
  // As PreviewNote: the word table has no phrase for it.
  const bool english = lang == msEnglish;
  if (fFiles.size() < 2) return english ? "Loading\u2026" : "\u2026";
  const std::string page = PageOf(static_cast<int>(file), static_cast<int>(fFiles.size()), lang);
  return english ? "Loading " + page + "\u2026" : "\u2026 " + page;
}

TBackgroundLoads::TBackgroundLoads(std::vector<std::string> files, bool wholeFirst, std::function<void()> onChange)
    : fFiles(std::move(files)), fWholeFirst(wholeFirst), fOnChange(std::move(onChange)) {
  // The first file is in the dialog already, whole or as a stand-in.
  fState.Done = fWholeFirst || fFiles.empty() ? 0 : 1;
  fState.Finished = fState.Done >= fFiles.size();
}

TBackgroundLoads::~TBackgroundLoads() {
  fStop = true;
  if (fThread.joinable()) fThread.join();
}

void TBackgroundLoads::Start() {
  if (fThread.joinable() || fState.Finished) return;
  fThread = std::thread([this] { Run(); });
}

TBackgroundLoads::TState TBackgroundLoads::State() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fState;
}

bool TBackgroundLoads::TakeFirst(TImageIO& io) {
  std::unique_ptr<TImageIO> first;
  {
    std::lock_guard<std::mutex> hold(fLock);
    first = std::move(fFirst);
  }
  if (!first) return false;
  io.TakePicture(*first);
  return true;
}

void TBackgroundLoads::Run() {
  std::size_t next = 0;
  {
    std::lock_guard<std::mutex> hold(fLock);
    next = fState.Done;
  }
  for (; next < fFiles.size() && !fStop; ++next) {
    std::exception_ptr error;
    std::unique_ptr<TImageIO> loaded;
    try {
      // A picture of the thread's own, which a stop ends between rows.
      auto io = std::make_unique<TImageIO>();
      io->OnProgress = [this, raw = io.get()](TObject*, std::int32_t) {
        if (fStop) raw->SetAborting(true);
      };
      LoadPictureFile(*io, fFiles[next]);
      if (next == 0) {
        io->OnProgress = nullptr;
        loaded = std::move(io);
      }
    } catch (...) {
      error = std::current_exception();
    }
    if (fStop) break;
    {
      std::lock_guard<std::mutex> hold(fLock);
      if (error) {
        fState.Error = error;
        fState.Finished = true;
      } else {
        fState.Done = next + 1;
        fState.Finished = fState.Done == fFiles.size();
        if (loaded) fFirst = std::move(loaded);
      }
    }
    if (fOnChange) fOnChange();
    if (error) return;
  }
}

std::string TPrintFiles::PreviewNote(TMsgLanguage lang, int page) const {
  if (fFiles.size() < 2 || page < 1 || page > static_cast<int>(fFiles.size())) return "";
  const std::string name = std::filesystem::path(fFiles[static_cast<std::size_t>(page - 1)]).filename().string();
  return PageOf(page, static_cast<int>(fFiles.size()), lang) + ": " + name;
}

std::string TPrintFiles::PageOf(int page, int pages, TMsgLanguage lang) {
  if (lang == msSystem) lang = CurrentSystemMsgLanguage();
  // The word table has no phrase for it; other languages get the figures.
  if (lang == msEnglish) return std::to_string(page) + " of " + std::to_string(pages);
  return std::to_string(page) + "/" + std::to_string(pages);
}

void TPrintFiles::LoadPage(TImageIO& io, int page, std::int32_t fitWidth, std::int32_t fitHeight) const {
  if (page < 1 || page > static_cast<int>(fFiles.size())) throw EInvalidGraphic("No such page");
  const std::string& name = fFiles[static_cast<std::size_t>(page - 1)];
  io.LoadStandInFromFile(name, fitWidth, fitHeight);
  CheckLoadedPicture(io, name);
}

void TPrintFiles::Print(TPrinter& printer, TImageIO& first, const TPrintValues& v) {
  printer.Title = JobTitle(fFiles);
  fFailed = true;
  try {
    PrintDocument(printer, [&] {
      PrintOn(printer, first, v);
      for (std::size_t i = 1; i < fFiles.size(); ++i) {
        // One picture in memory at a time: each goes before the next loads.
        const int page = static_cast<int>(i) + 1;
        if (OnLoading) OnLoading(page);
        TLoadedFile file(fFiles[i], [&](TObject*, std::int32_t) {
          if (OnLoading) OnLoading(page);
        });
        printer.NewPage();
        PrintOn(printer, file.IO(), v);
      }
    });
  } catch (const ETerminated&) {
    throw;
  } catch (const EAbort&) {
    // Cancelled by the user: nothing printed, and nothing failed.
    fFailed = false;
    throw;
  }
  fFailed = false;
}

std::string JobTitle(const std::vector<std::string>& files, TMsgLanguage language) {
  if (files.empty()) return {};
  std::string title = std::filesystem::path(files.front()).stem().string();
  if (title.empty()) title = std::filesystem::path(files.front()).filename().string();
  if (files.size() > 1) title = DialogNote(dnAndMore, language, {title, std::to_string(files.size() - 1)});
  return title;
}

int TPrintFiles::ExitStatus(bool printed) const {
  if (printed) return kExitPrinted;
  return fFailed ? kExitFailed : kExitCancelled;
}

}  // namespace ie
