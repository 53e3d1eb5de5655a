#include "app/qt/job_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QString>

#include "platform/sysutils.h"

namespace ie {

namespace {
// The dialog words for the window's title and its button.
constexpr int kWordPrint = 91, kWordCancel = 4;
// How often a running job lets the window answer: often enough for Cancel
// to feel immediate, seldom enough to cost nothing.
constexpr int kAnswerEveryMs = 50;
}  // namespace

int TJobProgress::ShowAfterMs = 500;

TJobProgress::TJobProgress(QWidget* parent, int pages, TMsgLanguage language)
    : fParent(parent), fPages(pages < 1 ? 1 : pages), fLanguage(language) {
  fClock.start();
}

TJobProgress::~TJobProgress() = default;

void TJobProgress::Close() {
  fClosed = true;
  fDialog.reset();
}

void TJobProgress::Rows(int page, std::int64_t rows, std::int64_t total) {
  if (Report(page, rows, total)) throw EAbort();
}

void TJobProgress::Loading(int page) noexcept { Report(page, 0, 0); }

bool TJobProgress::Report(int page, std::int64_t rows, std::int64_t total) {
  if (fClosed) return false;
  // A new page is told at once; rows as often as the window answers.
  const bool newPage = page != fPage;
  fPage = page;
  if (!newPage && fLastAnswer.isValid() && fLastAnswer.elapsed() < kAnswerEveryMs) return Cancelled();
  fLastAnswer.restart();
  if (!fDialog) {
    if (fClock.elapsed() < ShowAfterMs) return false;
    fDialog = std::make_unique<QProgressDialog>(fParent);
    fDialog->setWindowTitle(QString::fromStdString(GetWord(kWordPrint, fLanguage)));
    fDialog->setCancelButtonText(QString::fromStdString(GetWord(kWordCancel, fLanguage)));
    fDialog->setWindowModality(Qt::WindowModal);
    fDialog->setAutoClose(false);
    fDialog->setAutoReset(false);
    fDialog->setRange(0, 1000);
    fDialog->show();
  }
  // "Print 2/8: 1200/6300", or "Print 2/8" while its picture loads; the bar
  // covers the whole job.
  const double done = (page - 1 + (total > 0 ? static_cast<double>(rows) / static_cast<double>(total) : 0)) / fPages;
  QString label = QStringLiteral("%1 %2/%3").arg(QString::fromStdString(GetWord(kWordPrint, fLanguage))).arg(page).arg(fPages);
  if (total > 0) label += QStringLiteral(": %1/%2").arg(rows).arg(total);
  fDialog->setLabelText(label);
  fDialog->setValue(static_cast<int>(done * 1000));
  QCoreApplication::processEvents();
  return Cancelled();
}

bool TJobProgress::Cancelled() const { return fDialog && fDialog->wasCanceled(); }

}  // namespace ie
