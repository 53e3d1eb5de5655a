/*
 * Keeps the process-wide printer in a function-local unique_ptr that starts as the default raster
 * printer; SetPrinter swaps a new one in and hands back the old, and ResetPrinter resets a printer
 * while carrying its Copies, Orientation and Title across.
 */
#include "print/printer.h"

#include <utility>

#include "print/raster_printer.h"

namespace ie {

namespace {

std::unique_ptr<TPrinter> DefaultPrinter() {
  return std::make_unique<TRasterPrinter>(8.5, 11.0, 600, 600);
}

std::unique_ptr<TPrinter>& Current() {
  static std::unique_ptr<TPrinter> printer = DefaultPrinter();
  return printer;
}

}  // namespace

void ResetPrinter(TPrinter& printer) {
  KeepJobValues(printer, [&] { printer.ResetToDefaults(); });
}

void KeepJobValues(TPrinter& printer, const std::function<void()>& reset) {
  const int copies = printer.Copies;
  const TPrinterOrientation orientation = printer.Orientation;
  std::string title = printer.Title;
  reset();
  printer.Copies = copies;
  printer.Orientation = orientation;
  printer.Title = std::move(title);
}

TPrinter& Printer() { return *Current(); }

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer) {
  // So the current printer is never null.
  if (!printer) printer = DefaultPrinter();
  Current().swap(printer);
  return printer;
}

}  // namespace ie
