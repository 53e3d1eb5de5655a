// What the printer draws a job's pages on, whichever form the pages go
// out in (a PDF file, a printer's raster).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/canvas.h"

namespace ie {

class TJobCanvas : public TCanvas {
 public:
  // Ends the page and starts a blank one of the same geometry.
  virtual void NewPage() = 0;
  // The document (every page so far), handed to `write` in pieces.
  // EPrinter when its data cannot be made or read back.
  virtual void Write(const std::function<void(const unsigned char*, std::size_t)>& write) = 0;

  // Called as the page is drawn with the rows drawn down to (the lowest so
  // far) and the page's height.
  std::function<void(std::int64_t rows, std::int64_t total)> OnRows;
};

}  // namespace ie
