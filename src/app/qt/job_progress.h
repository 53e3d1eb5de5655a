// The window of a long print job: the page and its rows as they are drawn,
// shown once the job has taken about half a second, with a Cancel that
// stops the job. Cancel raises EAbort from the next report of rows, so the
// printer drops the job: nothing is sent and no file is left.
#pragma once

#include <cstdint>
#include <memory>

#include <QElapsedTimer>

#include "print/msg_language.h"

class QProgressDialog;
class QWidget;

namespace ie {

class TJobProgress {
 public:
  TJobProgress(QWidget* parent, int pages, TMsgLanguage language);
  ~TJobProgress();
  TJobProgress(const TJobProgress&) = delete;
  TJobProgress& operator=(const TJobProgress&) = delete;

  // `rows` of `total` drawn on page `page` (1 to pages). Lets the window
  // answer; EAbort once it was cancelled.
  void Rows(int page, std::int64_t rows, std::int64_t total);

  // How long a job runs before its window shows (tests show it at once).
  static int ShowAfterMs;

 private:
  std::unique_ptr<QProgressDialog> fDialog;
  QElapsedTimer fClock, fLastAnswer;
  int fPages;
  TMsgLanguage fLanguage;
};

}  // namespace ie
