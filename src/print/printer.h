// The printer the program prints on: one process-wide object behind an
// interface, so that a real print queue, or a raster printer that keeps its
// pages as bitmaps, can stand behind it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/sysutils.h"

namespace ie {

// Raised by a printer used out of turn (a canvas outside a job, a second
// BeginDoc) or failing on its device.
class EPrinter : public Exception {
 public:
  using Exception::Exception;
};

// No printer draws a page of more device pixels than this a side: a page
// that large is a mistake (a resolution or paper typed wrong), and would
// take minutes and gigabytes to draw.
constexpr int kMaxPageSide = 100000;
// Nor more device pixels than this a page, whatever its shape: Letter at
// 4800 dpi has 2.2 x 10^9; a square of 90000 a side would take minutes.
constexpr double kMaxPagePixels = 4294967296.0;  // 2^32

// Whether a page of width x height device pixels may be drawn: at least one
// pixel, and within both limits.
constexpr bool PageSizeAllowed(double width, double height) {
  return width >= 1 && height >= 1 && width <= kMaxPageSide && height <= kMaxPageSide &&
         width * height <= kMaxPagePixels;
}

enum TPrinterOrientation : std::uint8_t { poPortrait = 0, poLandscape = 1 };

class TPrinter {
 public:
  virtual ~TPrinter() = default;
  TPrinter() = default;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a job with a blank first page; EPrinter when one is running.
  virtual void BeginDoc() = 0;
  // Ends the job and hands its pages on; EPrinter when none is running.
  virtual void EndDoc() = 0;
  // Drops the running job, if any; never raises.
  virtual void Abort() noexcept = 0;
  // Starts a new blank page of the running job.
  virtual void NewPage() = 0;
  virtual bool Printing() const = 0;
  // The current page's canvas; EPrinter outside a job.
  virtual TCanvas& Canvas() = 0;
  // The printable area in device pixels.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  // HORZRES, VERTRES, LOGPIXELSX and LOGPIXELSY of the device, in or out of
  // a job; 0 for other indices.
  virtual int GetDeviceCaps(int index) const = 0;

  // The printers to choose from and the one in use.
  virtual std::vector<std::string> Printers() const = 0;
  virtual int PrinterIndex() const = 0;
  virtual void SetPrinterIndex(int index) = 0;
  // Opens the current printer again with its default page size,
  // resolution and options.
  virtual void ResetToDefaults() = 0;
  // The printer's own setup (a dialog where the device has one): the queue,
  // paper, orientation and copies chosen there become this printer's. True
  // when the user confirmed; EPrinter when the setup cannot be shown.
  virtual bool Setup() = 0;
  // True when the pages come out in grey (a setup chose it): a preview of
  // them shows them so.
  virtual bool PrintsGrey() const { return false; }
  // The whole sheet in device pixels, from the printable area's top-left
  // corner: where the device cannot print, Left and Top are negative and
  // Right and Bottom beyond PageWidth() and PageHeight(). Devices that
  // print to every edge have the printable area.
  virtual TRect Sheet() const { return TRect{0, 0, PageWidth(), PageHeight()}; }

  std::string Title;
  int Copies = 1;
  TPrinterOrientation Orientation = poPortrait;
};

// The process-wide printer. Until another is set it is a raster printer of
// US Letter paper at 600 dpi.
TPrinter& Printer();
// Puts `printer` in place of the process-wide one and returns the previous
// one; none restores the built-in raster printer.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);

// The same printer selected again with its own defaults (paper, resolution,
// options), keeping the job's Copies, Orientation and Title.
void ResetPrinter(TPrinter& printer);
// Runs `reset` on printer, keeping the job's Copies, Orientation and Title.
void KeepJobValues(TPrinter& printer, const std::function<void()>& reset);

// Runs `body` between BeginDoc and EndDoc; an error on the way, EndDoc's
// own included, aborts the job and goes on to the caller, so that no job is
// left open.
template <typename F>
void PrintDocument(TPrinter& printer, F&& body) {
  printer.BeginDoc();
  try {
    body();
    printer.EndDoc();
  } catch (...) {
    printer.Abort();
    throw;
  }
}

}  // namespace ie
