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

void LoadPictureFile(TImageIO& io, const std::string& name) {
  // A file that cannot be opened raises with its name already.
  io.LoadFromFile(name);
  if (!HasLoadedPicture(io))
    throw EInvalidGraphic("\"" + name + "\" is not a picture that can be printed");
}

TPrintFiles::TPrintFiles(std::vector<std::string> files) : fFiles(std::move(files)) {}

void TPrintFiles::Prepare(TImageIO& io) {
  if (fFiles.empty()) return;
  LoadPictureFile(io, fFiles.front());
  // The dialog shows nothing of a picture of one pixel (it does not open).
  TIEBitmap* image = io.IEBitmap();
  if (image == nullptr || (image->Width() <= 1 && image->Height() <= 1))
    throw EInvalidGraphic("\"" + fFiles.front() + "\" is too small to print (1 x 1 pixel)");
  for (std::size_t i = 1; i < fFiles.size(); ++i) TLoadedFile check(fFiles[i]);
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

void TPrintFiles::LoadPage(TImageIO& io, int page) const {
  if (page < 1 || page > static_cast<int>(fFiles.size())) throw EInvalidGraphic("No such page");
  LoadPictureFile(io, fFiles[static_cast<std::size_t>(page - 1)]);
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
