#include "app/qt/print_files_command.h"

#include "app/print_files.h"
#include "app/program_args.h"
#include "app/qt/error_box.h"
#include "app/qt/print_choices.h"
#include "app/qt/prn_form2.h"
#include "io/imageio.h"
#include "view/image_view.h"

namespace ie {

int PrintFilesCommand(const std::vector<std::string>& files) {
  TPrintFiles job(files);
  // The hidden view of the print command, with the dialog's settings record
  // in its input/output object.
  TImageView view;
  view.Loaded();
  TImageIO& io = *view.IO();
  io.DialogsMeasureUnit = LocaleMeasureUnit();
  LoadPrintChoices(io);
  bool ready = false;
  RunHandler([&] {
    job.Prepare(io);
    ready = true;
  });
  if (!ready) return kExitFailed;

  // The picture of the page the preview shows, past the first.
  TImageView pageView;
  pageView.Loaded();
  io.OnIOPreview = [&](TObject*, TfiePrnForm2* form) {
    form->PreviewNote = job.PreviewNote(form->fLanguage);
    form->PageCount = static_cast<int>(job.Files().size());
    form->PagePicture = [&job, &io, &pageView](int page) -> TImageIO& {
      if (page == 1) return io;
      job.LoadPage(*pageView.IO(), page);
      return *pageView.IO();
    };
    form->PageNote = [&job, form](int page) { return job.PreviewNote(form->fLanguage, page); };
    form->JobPages = static_cast<int>(job.Files().size());
    form->OnPrint = [&job, &io, form](TPrinter& printer, const TPrintValues& v) {
      job.OnLoading = [form](int page) { form->JobPageLoading(page); };
      job.Print(printer, io, v);
    };
  };
  bool printed = false, shown = false;
  RunHandler([&] {
    printed = io.DoPrintPreviewDialog(iedtDialog, "", false, "");
    shown = true;
  });
  if (shown) SavePrintChoices(io);
  return shown ? job.ExitStatus(printed) : kExitFailed;
}

}  // namespace ie
