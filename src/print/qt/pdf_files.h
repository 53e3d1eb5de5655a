// The PDF files of the printer: the folder they go to when there is no
// print queue, their names, and the writing itself, which puts a file
// under its name only once it is whole.
#pragma once

#include <memory>
#include <string>

class QIODevice;

namespace ie {

class TAtomicFile;

// The prefix of the printer's files while they are written (hidden, beside
// their target, or in the temporary folder for a queue), as the sweep of
// abandoned files knows them.
inline constexpr const char* kPrintFileDescriptor = ".quennet-pdf";

// A job title made safe as a file name: no folder separators, no control
// characters, no leading dots; "print" when nothing is left.
std::string PdfBaseName(const std::string& title);

// "<base>.pdf" for n = 1, "<base> (n).pdf" after it.
std::string PdfName(const std::string& base, int n);

// Where the PDF files go: the documents folder, the home folder when there
// is none. File names are bytes, whatever their encoding. EPrinter when
// the user has no home folder at all.
std::string PdfFolder();

// Removes the printer's files that a killed process left in the temporary
// folder and the PDF folder (see RemoveAbandonedTempFiles).
void RemoveAbandonedPrintFiles();

class TFileDevice;

// Where a job's pages go as a PDF file. The file is written under a
// temporary name and gets its own only in Complete; otherwise it goes with
// the object. Errors are EPrinter, naming the file the user knows.
class TPdfOutput {
 public:
  // Replaces `path` when the job is complete: a regular file (the one a
  // link names), or a new name. Refuses at once anything else.
  static std::unique_ptr<TPdfOutput> ToFile(const std::string& path);
  // A new file named after the title in PdfFolder(), never replacing one.
  static std::unique_ptr<TPdfOutput> ToNewFile(const std::string& title);
  // A file in the temporary folder for a queue; it never gets a name.
  static std::unique_ptr<TPdfOutput> ToSpool();
  // Standard output (a pipe, or a file the shell opened), which gets the
  // PDF only once it is complete: a job that fails writes nothing there.
  static std::unique_ptr<TPdfOutput> ToStandardOutput();
  ~TPdfOutput();

  // What the PDF writer writes into.
  QIODevice& Device();
  // Writes what is buffered and checks that every write went through;
  // EPrinter naming the file and the reason (the file is then discarded),
  // ETerminated after a stop signal.
  void CheckWrites();
  // CheckWrites, then makes the file durable and
  // puts it under its name, which it returns (a spool file keeps its
  // temporary one; standard output gets a copy and "-" is returned). A stop
  // signal that came meanwhile raises ETerminated.
  // On any error the file is discarded.
  std::string Complete();
  // The open file, for handing a spool file on.
  int Handle() const;
  // The folder the file is written in, and how messages name the file.
  const std::string& Folder() const { return fFolder; }
  const std::string& Shown() const { return fShown; }

 private:
  enum TKind { okFile, okNewFile, okSpool, okStandardOutput };
  TPdfOutput(TKind kind, const std::string& folder, const std::string& target);

  TKind fKind;
  std::string fTarget;  // the file, or the base name of a new one
  std::string fShown;   // what the messages name
  std::string fFolder;
  std::unique_ptr<TAtomicFile> fFile;
  std::unique_ptr<TFileDevice> fDevice;
};

}  // namespace ie
