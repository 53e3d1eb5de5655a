// The window of a long print job: the page and its rows as they are drawn,
// shown once the job has taken about half a second, with a Cancel that
// stops the job. Cancel raises EAbort from the next report, so the printer
// drops the job: nothing is sent and no file is left.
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

  // `rows` of `total` drawn on page `page` (1 to pages); a total of 0: the
  // page is under way (its picture loads, or it begins). Lets the window
  // answer; EAbort once it was cancelled.
  void Rows(int page, std::int64_t rows, std::int64_t total);

  // Page `page`'s picture is loading: the window shows and answers as
  // for rows, but a Cancel waits for the next report of rows, as a
  // picture's reader cannot be left half way by an exception.
  void Loading(int page) noexcept;

  // The job is drawn: the window goes, and no report brings it back (what
  // follows, such as a message about the job, has the screen to itself).
  void Close();

  // How long a job runs before its window shows (tests show it at once).
  static int ShowAfterMs;

 private:
  // Shows and updates the window when it is time; true once it was
  // cancelled.
  bool Report(int page, std::int64_t rows, std::int64_t total);
  bool Cancelled() const;

  QWidget* fParent;
  // Made only when it shows: a progress window that exists hidden shows
  // itself by its own timer.
  std::unique_ptr<QProgressDialog> fDialog;
  QElapsedTimer fClock, fLastAnswer;
  int fPages, fPage = 0;
  bool fClosed = false;
  TMsgLanguage fLanguage;
};

}  // namespace ie
