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
    : fPages(pages < 1 ? 1 : pages), fLanguage(language) {
  fClock.start();
  fDialog = std::make_unique<QProgressDialog>(parent);
  fDialog->setWindowTitle(QString::fromStdString(GetWord(kWordPrint, fLanguage)));
  fDialog->setCancelButtonText(QString::fromStdString(GetWord(kWordCancel, fLanguage)));
  fDialog->setWindowModality(Qt::WindowModal);
  fDialog->setAutoClose(false);
  fDialog->setAutoReset(false);
  fDialog->setMinimumDuration(0);
  fDialog->setRange(0, 1000);
  // Shown only when the job turns out long.
  fDialog->hide();
}

TJobProgress::~TJobProgress() = default;

void TJobProgress::Rows(int page, std::int64_t rows, std::int64_t total) {
  if (fLastAnswer.isValid() && fLastAnswer.elapsed() < kAnswerEveryMs) return;
  fLastAnswer.restart();
  if (!fDialog->isVisible()) {
    if (fClock.elapsed() < ShowAfterMs) return;
    fDialog->show();
  }
  // "Print 2/8: 1200/6300"; the bar covers the whole job.
  const double done = (page - 1 + (total > 0 ? static_cast<double>(rows) / static_cast<double>(total) : 0)) / fPages;
  fDialog->setLabelText(QStringLiteral("%1 %2/%3: %4/%5")
                            .arg(QString::fromStdString(GetWord(kWordPrint, fLanguage)))
                            .arg(page)
                            .arg(fPages)
                            .arg(rows)
                            .arg(total));
  fDialog->setValue(static_cast<int>(done * 1000));
  QCoreApplication::processEvents();
  if (fDialog->wasCanceled()) throw EAbort();
}

}  // namespace ie
