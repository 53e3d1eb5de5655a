// The printer of the program: the CUPS queues that Qt's print support
// lists, the system's default queue first; with no queue at all, a PDF file
// in the user's documents folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "print/printer.h"

class QPainter;
class QPageSize;
class QPrinter;
class QTemporaryFile;

namespace ie {

class TBitmap;

// Draws on a QPainter in device pixels. Pictures are scaled exactly as the
// raster canvas scales them (rows and columns dropped or repeated) and
// reach the device pixel for pixel, losslessly, in strips of bounded size.
class TQtCanvas final : public TCanvas {
 public:
  // Bytes of one strip of device pixels handed to the painter at a time.
  static constexpr std::int64_t kStripBytes = 8 << 20;

  // width x height: the drawable area in device pixels, at dpiX x dpiY.
  TQtCanvas(QPainter& painter, int width, int height, int dpiX, int dpiY,
            std::int64_t stripBytes = kStripBytes);
  ~TQtCanvas() override;

  int GetDeviceCaps(int index) const override;
  void FillRect(const TRect& rect) override;
  // A page cannot be read back: an inverting pen draws black, what it
  // would make of white paper.
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  int SetStretchBltMode(int mode) override;
  int StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                    std::int32_t srcWidth, std::int32_t srcHeight,
                    std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                    const TRGBQuad* colors, unsigned usage, std::uint32_t rop) override;

 private:
  void Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, TColor color);

  QPainter& fPainter;
  int fWidth, fHeight, fDpiX, fDpiY;
  std::int64_t fStripBytes;
  int fStretchBltMode = COLORONCOLOR;
  std::unique_ptr<TBitmap> fStrip;
};

// Jobs are drawn into a PDF file. For a queue, that file is handed to CUPS
// with its lp command, which (unlike Qt's own hand-over) reports a queue
// that refuses the job or a scheduler that is not running; Copies go along.
// Without a queue the file is the result, and holds the page once.
class TQtPrinter final : public TPrinter {
 public:
  // The queues Qt lists, the default one selected; none: the PDF file.
  TQtPrinter();
  ~TQtPrinter() override;

  void BeginDoc() override;
  void EndDoc() override;
  void Abort() noexcept override;
  void NewPage() override;
  bool Printing() const override { return fPainter != nullptr; }
  TCanvas& Canvas() override;
  int PageWidth() const override;
  int PageHeight() const override;
  int GetDeviceCaps(int index) const override;
  // Queue names, the default first (as at start or at the last reset); one
  // entry for the PDF file when there is no queue.
  std::vector<std::string> Printers() const override;
  int PrinterIndex() const override { return fIndex; }
  // EPrinter for an index out of range or during a job.
  void SetPrinterIndex(int index) override;
  void ResetToDefaults() override;
  // Qt's print dialog (queue, paper, orientation, copies), parented on the
  // active window; with no queue, Qt's page setup (paper, orientation).
  bool Setup() override;

  // True when the pages go to a PDF file rather than a queue.
  bool PrintsToFile() const;
  // The queue in use; empty for the PDF file.
  std::string QueueName() const;
  // Pages of the next jobs go to this file (replaced) instead of the queue
  // or the documents folder; empty: back to the queue or the fallback.
  void SetOutputFile(const std::string& path);
  // Paper in inches and resolution for the next jobs, as a setup would
  // choose them; EPrinter for sizes that are not positive or during a job.
  void SetPaper(double widthInches, double heightInches);
  void SetResolution(int dpi);
  int Resolution() const;

  // Called after EndDoc with the file a job was written to.
  std::function<void(const std::string& path)> OnFileWritten;

 private:
  void ListQueues();
  void Select(int index);
  void CheckIdle() const;
  void Finish();

  std::vector<std::string> fQueues;
  int fIndex = 0;
  std::unique_ptr<QPrinter> fPrinter;  // the settings the next job prints with
  std::string fOutputFile;
  // The running job: a PDF file, then handed to the queue.
  std::unique_ptr<QPrinter> fJob;
  std::unique_ptr<QTemporaryFile> fSpool;
  std::unique_ptr<QPainter> fPainter;
  std::unique_ptr<TQtCanvas> fCanvas;
  std::string fJobFile;  // removed when the job fails; empty for the spool file or a device
};

// A job title made safe as a file name: no folder separators, no control
// characters, no leading dots; "print" when nothing is left.
std::string PdfBaseName(const std::string& title);

// Creates, empty and exclusively, "<base>.pdf" in `folder`, or
// "<base> (2).pdf", "<base> (3).pdf", ... for the first name no file
// takes, and returns it; EPrinter naming the folder and the reason when
// nothing can be created there.
std::filesystem::path CreateUniquePdf(const std::filesystem::path& folder, const std::string& title);

// Where the PDF files go: the documents folder, $HOME when there is none.
std::filesystem::path PdfFolder();

// True for locales whose paper is US Letter (the Americas that use it, the
// Philippines; "C" and POSIX count as US English), from a POSIX name such as
// "en_CA.UTF-8".
bool LocaleUsesLetter(const std::string& posixName);

// US Letter or A4, from LC_ALL, LC_PAPER or LANG.
QPageSize LocalePageSize();

// Loads Qt's own translations for the language of the print dialog, once,
// so that Qt's dialogs speak it. Needs the application object.
void InstallQtTranslations();

}  // namespace ie
