// Pages as a PDF file, made with qpdf.
#pragma once

#include <memory>
#include <string>

#include "print/pages/page_writer.h"

namespace ie {

class TPdfDocument;

// Image data waits in an unnamed file in `folder` until Write; a full disc
// is told naming the output as `shown` ("file \"/home/ann/a.pdf\"").
class TPdfPages final : public TPageWriter {
 public:
  TPdfPages(const TPageGeometry& geometry, const std::string& title, const std::string& creator,
            const std::string& folder, const std::string& shown);
  ~TPdfPages() override;

  void Fill(TColor color, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) override;
  void Place(const TPageImage& image, const std::array<double, 6>& m, std::int64_t cx, std::int64_t cy,
             std::int64_t cw, std::int64_t ch) override;
  void EndPage() override;
  void Write(const std::function<void(const unsigned char*, std::size_t)>& write) override;

 private:
  void StartPage();

  TPageGeometry fGeometry;
  std::unique_ptr<TPdfDocument> fDocument;
  std::string fContent;
};

}  // namespace ie
