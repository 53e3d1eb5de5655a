// The program started with picture files: the print dialog shows the first,
// and its OK prints every file, in order, one page each, as one job, each
// page laid out with the dialog's values for its own picture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "print/msg_language.h"
#include "print/print_dialog_model.h"

namespace ie {

class TImageIO;
class TPrinter;

// True when the last load into io gave a picture: the print command never
// prints what a failed load left behind.
bool HasLoadedPicture(TImageIO& io);

class TPrintFiles {
 public:
  explicit TPrintFiles(std::vector<std::string> files);

  const std::vector<std::string>& Files() const { return fFiles; }

  // Loads the first file into io, for the dialog, then every further one in
  // turn (each released before the next), so that a file that cannot be
  // printed is named before the user sets anything up. Raises for the
  // first file that does not load, naming it, and for a first picture too
  // small to show in the dialog.
  void Prepare(TImageIO& io);

  // What the dialog needs at once: the first file's stand-in in io, decoded
  // no larger than fills fitWidth x fitHeight pixels (the whole picture
  // where no reader reduces it cheaply). Raises as Prepare does for the
  // first file; the whole picture and the further files are left to
  // TBackgroundLoads.
  void PrepareFirst(TImageIO& io, std::int32_t fitWidth, std::int32_t fitHeight);

  // "Loading 2 of 12…" (other languages "… 2/12") while file `file` (from
  // 1) loads; "Loading…" ("…") for one file.
  std::string LoadingNote(std::size_t file, TMsgLanguage lang) const;

  // The preview's note while several files wait, for page `page`: "1 of
  // 12: holiday.png" (other languages "1/12: holiday.png"); empty for one
  // file.
  std::string PreviewNote(TMsgLanguage lang, int page = 1) const;

  // "2 of 12" (other languages "2/12"): which page of how many.
  static std::string PageOf(int page, int pages, TMsgLanguage lang);

  // Loads page `page`'s picture (from 1) into io, for the preview, as a
  // stand-in decoded no larger than fills fitWidth x fitHeight pixels where
  // its reader reduces it cheaply (the job loads the whole picture as it
  // prints); raises naming the file when no picture came of it.
  void LoadPage(TImageIO& io, int page, std::int32_t fitWidth, std::int32_t fitHeight) const;

  // One job on printer: first's picture, then each further file loaded in
  // turn on a page of its own, with the same values. An error aborts the
  // job, so that nothing of it is printed, marks the run failed and goes on
  // to the caller.
  void Print(TPrinter& printer, TImageIO& first, const TPrintValues& v);

  // Told, during Print, while the picture of a further page loads (its
  // page, from 2), so that a long job can show how it goes; it must not
  // raise.
  std::function<void(int page)> OnLoading;

  // kExitPrinted when the dialog printed; otherwise kExitFailed when the
  // last print tried failed, else kExitCancelled.
  int ExitStatus(bool printed) const;

 private:
  std::vector<std::string> fFiles;
  bool fFailed = false;
};

// The loads the print command leaves to a thread of their own while the
// dialog shows: the whole first picture when the dialog has only its
// stand-in, then each further file in turn (each released before the
// next), so that a file that cannot be printed is named before OK prints.
// The thread loads into objects of its own; the caller's picture changes
// only in TakeFirst, on the caller's thread.
class TBackgroundLoads {
 public:
  // `onChange` is called on the loading thread after each file and once at
  // the end: it must only pass the news to the caller's thread.
  TBackgroundLoads(std::vector<std::string> files, bool wholeFirst, std::function<void()> onChange);
  // Stops the load under way and waits for the thread.
  ~TBackgroundLoads();
  TBackgroundLoads(const TBackgroundLoads&) = delete;
  TBackgroundLoads& operator=(const TBackgroundLoads&) = delete;

  // Starts the thread; once only.
  void Start();
  bool Started() const { return fThread.joinable(); }

  struct TState {
    std::size_t Done = 0;      // files loaded, in order
    bool Finished = false;     // no load is left
    std::exception_ptr Error;  // the first file that did not load, named
  };
  TState State() const;

  // Moves the whole first picture into io once it has loaded; false before,
  // after, or when there is none to wait for.
  bool TakeFirst(TImageIO& io);

 private:
  void Run();

  std::vector<std::string> fFiles;
  bool fWholeFirst;
  std::function<void()> fOnChange;
  std::atomic<bool> fStop{false};
  mutable std::mutex fLock;
  TState fState;
  std::unique_ptr<TImageIO> fFirst;  // loaded, not yet taken
  std::thread fThread;
};

// The name a job of these pictures goes by in the queue (and the PDF file
// of the fallback): the first one's file name without its extension, and
// how many more there are, in `language`: "holiday", "holiday and 11 more"
// ("holiday y 11 más"); empty for none.
std::string JobTitle(const std::vector<std::string>& files, TMsgLanguage language = msSystem);

// Loads `name` into io as the print command does; raises naming the file
// when no picture came of it.
void LoadPictureFile(TImageIO& io, const std::string& name);

}  // namespace ie
