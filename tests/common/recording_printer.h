// A printer for tests: it draws on a raster printer and remembers what the
// program asked of it (resets, the title each job began with, aborts), and
// can fail at the end of a job as a device does.
#pragma once

#include <string>
#include <vector>

#include "print/raster_printer.h"

namespace ie::test {

class TRecordingPrinter final : public TPrinter {
 public:
  TRecordingPrinter(double paperWidth, double paperHeight, int dpi)
      : Raster(paperWidth, paperHeight, dpi, dpi) {}

  void BeginDoc() override {
    Raster.BeginDoc();
    JobTitles.push_back(Title);
  }
  void EndDoc() override {
    if (!EndDocError.empty()) throw EPrinter(EndDocError);
    Raster.EndDoc();
  }
  void Abort() noexcept override {
    Raster.Abort();
    ++Aborts;
  }
  void NewPage() override { Raster.NewPage(); }
  bool Printing() const override { return Raster.Printing(); }
  TCanvas& Canvas() override { return Raster.Canvas(); }
  int PageWidth() const override { return Raster.PageWidth(); }
  int PageHeight() const override { return Raster.PageHeight(); }
  int GetDeviceCaps(int index) const override { return Raster.GetDeviceCaps(index); }
  std::vector<std::string> Printers() const override { return {"Office"}; }
  int PrinterIndex() const override { return 0; }
  void SetPrinterIndex(int) override {}
  // As a printer opened afresh: one copy, portrait, no job title, so that
  // only the caller can give them back.
  void ResetToDefaults() override {
    ++Resets;
    Copies = 1;
    Orientation = poPortrait;
    Title.clear();
  }
  bool Setup() override { return Raster.Setup(); }

  TRasterPrinter Raster;
  // Not empty: EndDoc fails with this message.
  std::string EndDocError;
  std::vector<std::string> JobTitles;
  int Resets = 0;
  int Aborts = 0;
};

}  // namespace ie::test
