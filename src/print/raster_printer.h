// A printer that renders its pages into bitmaps, at a chosen paper size,
// printable area and resolution: for tests and tools.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/bitmap.h"
#include "print/printer.h"

namespace ie {

// Inches from the paper's top-left corner.
struct TPaperArea {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

class TRasterPrinter final : public TPrinter {
 public:
  // A printable area equal to the whole paper. The paper, printable area and
  // resolution given here are the printer's defaults, which a reset brings
  // back.
  TRasterPrinter(double paperWidth, double paperHeight, int dpiX, int dpiY);
  TRasterPrinter(double paperWidth, double paperHeight, const TPaperArea& printable, int dpiX,
                 int dpiY);

  void BeginDoc() override;
  void EndDoc() override;
  void Abort() noexcept override;
  void NewPage() override;
  bool Printing() const override { return fPrinting; }
  TCanvas& Canvas() override;
  int PageWidth() const override;
  int PageHeight() const override;
  int GetDeviceCaps(int index) const override;
  TRect Sheet() const override;
  std::vector<std::string> Printers() const override { return {"Raster"}; }
  int PrinterIndex() const override { return 0; }
  void SetPrinterIndex(int) override {}
  void ResetToDefaults() override;
  // Runs OnSetup, which stands for the user's choices; false without one.
  bool Setup() override;

  // A new paper, printable area and resolution, as a setup dialog would
  // choose; EPrinter for sizes that are not positive or during a job.
  void SetPaper(double paperWidth, double paperHeight, const TPaperArea& printable, int dpiX,
                int dpiY);
  std::function<bool(TRasterPrinter& printer)> OnSetup;

  // Pages of the last finished job, 24 bits, white where nothing was drawn;
  // the pages drawn so far while a job runs.
  const std::vector<std::unique_ptr<TBitmap>>& Pages() const { return fPages; }
  double PaperWidth() const { return fPaperWidth; }
  double PaperHeight() const { return fPaperHeight; }

 private:
  void Check(bool printing, const char* message) const;

  double fPaperWidth = 0, fPaperHeight = 0;
  TPaperArea fPrintable;
  int fDpiX = 0, fDpiY = 0;
  struct TPaper {
    double Width, Height;
    TPaperArea Printable;
    int DpiX, DpiY;
  } fDefault;
  bool fPrinting = false;
  std::vector<std::unique_ptr<TBitmap>> fPages;
};

}  // namespace ie
