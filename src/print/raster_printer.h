// A printer that renders its pages into bitmaps, at a chosen paper size,
// printable area and resolution: for tests and tools.
#pragma once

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
  // A printable area equal to the whole paper.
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
  std::vector<std::string> Printers() const override { return {"Raster"}; }
  int PrinterIndex() const override { return 0; }
  void SetPrinterIndex(int) override {}
  void ResetToDefaults() override;

  // Pages of the last finished job, 24 bits, white where nothing was drawn;
  // the pages drawn so far while a job runs.
  const std::vector<std::unique_ptr<TBitmap>>& Pages() const { return fPages; }
  double PaperWidth() const { return fPaperWidth; }
  double PaperHeight() const { return fPaperHeight; }

 private:
  void Check(bool printing, const char* message) const;

  double fPaperWidth, fPaperHeight;
  TPaperArea fPrintable;
  int fDpiX, fDpiY;
  bool fPrinting = false;
  std::vector<std::unique_ptr<TBitmap>> fPages;
};

}  // namespace ie
