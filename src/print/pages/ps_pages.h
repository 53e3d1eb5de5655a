// Pages as a PostScript (language level 3) document with the structuring
// comments a scheduler's filters read, for printers that take PostScript
// themselves. Each image goes in as the PDF writer has it (Flate with PNG
// rows, CCITT G4, a JPEG's own data), ASCII85 text in the page, so that the
// printer's interpreter makes of it what it makes of the PDF page. At
// level 3 an image is kept as a reusable stream for its page, so that one
// placed again (copies on a sheet) goes in once.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/temp_files.h"
#include "print/pages/page_writer.h"

namespace ie {

// The document is written as it is drawn, to an unnamed file in `folder`,
// so a job holds no more than the image being placed in memory; a full disc
// is told naming the output as `shown`. Below `languageLevel` 3 the
// lossless images go LZW, which level 2 reads.
class TPsPages final : public TPageWriter {
 public:
  TPsPages(const TPageGeometry& geometry, int languageLevel, const std::string& title,
           const std::string& creator, const std::string& folder, const std::string& shown);

  TPageFilter LosslessFilter() const override { return fLevel >= 3 ? pfFlate : pfLzw; }
  // A printer renders the page at its own resolution: bands have no seams.
  bool BandsPictures() const override { return true; }

  void Fill(TColor color, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) override;
  void Place(const TPageImage& image, const std::array<double, 6>& m, std::int64_t cx, std::int64_t cy,
             std::int64_t cw, std::int64_t ch) override;
  void EndPage() override;
  void Write(const std::function<void(const unsigned char*, std::size_t)>& write) override;

 private:
  void StartPage();
  // Drops the images the page kept.
  void ForgetPageImages();
  // Sends what `fText` holds to the file.
  void Flush();
  // Adds the data as ASCII85 lines, ended by its end-of-data mark.
  void AddAscii85(const std::string& data);

  TPageGeometry fGeometry;
  int fLevel;
  std::string fShown;
  TFileHandle fFile;
  // The page's images kept by the interpreter (level 3), by their names.
  std::map<TPageImageKey, std::string> fPageImages;
  int fImageNames = 0;
  std::int64_t fSize = 0;  // of the file
  std::string fText;       // waiting for the file
  int fPages = 0;
};

}  // namespace ie
