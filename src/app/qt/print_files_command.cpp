#include "app/qt/print_files_command.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "app/print_files.h"
#include "app/program_args.h"
#include "app/qt/error_box.h"
#include "app/qt/print_choices.h"
#include "app/qt/prn_form2.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "platform/sysutils.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {

namespace {

// What a stand-in of a picture must fill: a preview of `shown` pixels of
// the screen, at the screen's density, where the page (and so the
// picture on it) is no larger.
std::int32_t StandInFit(QSize shown) {
  const double ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
  return static_cast<std::int32_t>(std::ceil(std::max(shown.width(), shown.height()) * std::max(1.0, ratio)));
}

// Whether to say on standard error when the first preview is painted (for
// the benchmark that times the program from its start to that moment).
bool TraceFirstPaint() {
  const char* v = std::getenv("QUENNET_TRACE_FIRST_PAINT");
  return v != nullptr && *v != 0 && std::string(v) != "0";
}

// Watches the dialog's preview and tells once when it was first painted
// with the page drawn. A child of the dialog, so it goes with it.
class TPreviewWatch final : public QObject {
 public:
  TPreviewWatch(TfiePrnForm2& form, std::function<void()> onFirstPaint)
      : QObject(&form), fForm(form), fOnFirstPaint(std::move(onFirstPaint)) {
    form.ImageView1Widget->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    // The paint that shows the page (the view is painted once before the
    // first preview is drawn); told once that paint is done.
    if (e->type() == QEvent::Paint && !fPainted && fForm.ComboBox1->currentIndex() >= 0 &&
        fForm.ImageView1().Bitmap()->Width() > 1) {
      fPainted = true;
      QTimer::singleShot(0, this, [this] {
        if (TraceFirstPaint()) {
          std::fputs("first preview painted\n", stderr);
          std::fflush(stderr);
        }
        if (fOnFirstPaint) fOnFirstPaint();
      });
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  TfiePrnForm2& fForm;
  std::function<void()> fOnFirstPaint;
  bool fPainted = false;
};

}  // namespace

int PrintFilesCommand(const std::vector<std::string>& files) {
  TPrintFiles job(files);
  // The hidden view of the print command, with the dialog's settings record
  // in its input/output object.
  TImageView view;
  view.Loaded();
  TImageIO& io = *view.IO();
  io.DialogsMeasureUnit = LocaleMeasureUnit();
  LoadPrintChoices(io);
  // The dialog opens on a quick stand-in of the first picture; the whole
  // picture and the further files load meanwhile.
  bool ready = false;
  RunHandler([&] {
    // The dialog opens at the size it was last left at.
    const std::int32_t fit = StandInFit(PreviewViewSize(PrintDialogState().Size));
    job.PrepareFirst(io, fit, fit);
    ready = true;
  });
  if (!ready) return kExitFailed;

  // The picture of the page the preview shows, past the first.
  TImageView pageView;
  pageView.Loaded();
  TfiePrnForm2* form = nullptr;
  QEventLoop* waiting = nullptr;  // OK waiting for the loads
  bool failed = false;
  // The loads' news reach this thread through it.
  QObject relay;
  std::function<void()> arrived;
  TBackgroundLoads loads(files, io.IsStandIn(), [&relay, &arrived] {
    QMetaObject::invokeMethod(&relay, [&arrived] { arrived(); }, Qt::QueuedConnection);
  });
  const auto showNote = [&](const TBackgroundLoads::TState& s) {
    if (form != nullptr)
      form->SetLoadingNote(s.Finished || s.Error ? std::string() : job.LoadingNote(s.Done + 1, form->fLanguage));
  };
  arrived = [&] {
    const TBackgroundLoads::TState s = loads.State();
    // The whole picture takes the stand-in's place, laid out alike.
    // Called from the event loop: an error of the preview goes to its box.
    if (loads.TakeFirst(io) && form != nullptr && form->ComboBox1->currentIndex() >= 0)
      RunHandler([&] { form->printpreview(form); });
    showNote(s);
    if (s.Error && !failed) {
      // As a file that does not load before the dialog: named, and nothing
      // prints.
      failed = true;
      if (waiting != nullptr) waiting->quit();
      ShowException(s.Error);
      if (form != nullptr) form->reject();
      return;
    }
    if (s.Finished && waiting != nullptr) waiting->quit();
  };
  // OK prints only what has loaded whole: it waits, with the job's progress
  // window and its Cancel, or gives way to the error of a file.
  const auto waitForLoads = [&](TfiePrnForm2& f) {
    loads.Start();
    QEventLoop loop;
    bool cancelled = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
      try {
        f.JobPageWaiting(1);
      } catch (const EAbort&) {
        cancelled = true;
        loop.quit();
      }
    });
    tick.start(50);
    waiting = &loop;
    const TBackgroundLoads::TState s = loads.State();
    if (!s.Finished && !s.Error) loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting = nullptr;
    // A failed file is told by `arrived`, which closes the dialog: now, when
    // the loads ended before their news came.
    if (loads.State().Error && !failed) arrived();
    loads.TakeFirst(io);
    if (cancelled || failed || loads.State().Error) throw EAbort();
  };

  io.OnIOPreview = [&](TObject*, TfiePrnForm2* f) {
    form = f;
    f->PreviewNote = job.PreviewNote(f->fLanguage);
    f->PageCount = static_cast<int>(job.Files().size());
    f->PagePicture = [&job, &io, &pageView, f](int page) -> TImageIO& {
      if (page == 1) return io;
      // A further page is only previewed: a stand-in as sharp as the
      // preview can show it, which a large photo gives at once.
      const std::int32_t fit = StandInFit(f->ImageView1Widget->size());
      job.LoadPage(*pageView.IO(), page, fit, fit);
      return *pageView.IO();
    };
    f->PageNote = [&job, f](int page) { return job.PreviewNote(f->fLanguage, page); };
    f->JobPages = static_cast<int>(job.Files().size());
    // The loads begin once the first preview is on the screen: until then
    // they would only compete with it.
    new TPreviewWatch(*f, [&loads] { loads.Start(); });
    showNote(loads.State());
    f->OnPrint = [&job, &io, &waitForLoads, f](TPrinter& printer, const TPrintValues& v) {
      waitForLoads(*f);
      job.OnLoading = [f](int page) { f->JobPageLoading(page); };
      job.Print(printer, io, v);
    };
  };
  bool printed = false, shown = false;
  RunHandler([&] {
    printed = io.DoPrintPreviewDialog(iedtDialog, "", false, "");
    shown = true;
  });
  form = nullptr;
  if (shown) SavePrintChoices(io);
  if (failed) return kExitFailed;
  return shown ? job.ExitStatus(printed) : kExitFailed;
}

}  // namespace ie
