// The print dialog's choices: margins, place and size of the image on the
// page, and gamma. Kept by the input/output object for as long as it lives,
// and savable as a fixed 58-byte little-endian record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace ie {

// A 3 x 3 grid read row by row: value / 3 is the row, value % 3 the column.
enum TIOPrintPreviewPosition : std::uint8_t {
  ppTopLeft = 0,
  ppTop = 1,
  ppTopRight = 2,
  ppLeft = 3,
  ppCenter = 4,
  ppRight = 5,
  ppBottomLeft = 6,
  ppBottom = 7,
  ppBottomRight = 8,
};

// Same ordinals as the layout's size modes.
enum TIOPrintPreviewSize : std::uint8_t {
  psNormal = 0,
  psFitToPage = 1,
  psStretchToPage = 2,
  psSpecifiedSize = 3,
};

// No field is checked: any double and any byte are kept as given, so that
// whatever a stream holds comes back out unchanged.
class TIOPrintPreviewParams {
 public:
  static constexpr std::int64_t kStreamSize = 58;

  // Lengths are in the dialog's unit at the time they were stored.
  double MarginTop = 1.0;
  double MarginLeft = 1.0;
  double MarginRight = 1.0;
  double MarginBottom = 1.0;
  TIOPrintPreviewPosition Position = ppCenter;
  TIOPrintPreviewSize Size = psFitToPage;
  double Width = -1.0;   // <= 0: no width specified
  double Height = -1.0;  // <= 0: no height specified
  double Gamma = 1.0;    // 1: no correction

  // Writes the 58 bytes at the stream's position; EWriteError when it cannot.
  void SaveToStream(TStream& Stream) const;
  // Reads the fields in record order from the stream's position. A field the
  // stream does not fully cover keeps its previous value whole, as do the
  // fields after it. When the stream raises, the record is left unchanged.
  void LoadFromStream(TStream& Stream);
  // Create or open errors of the file stream go to the caller; the record is
  // then unchanged.
  void SaveToFile(const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);

  // Keys lose their control characters and are upper-cased (a to z only);
  // blanks stay. Numbers come as text with up to 15 significant digits and a
  // period, whatever the locale; Position and Size as unsigned integers. An
  // unknown key gives "" and sets nothing.
  std::string GetProperty(const std::string& Prop) const;
  void SetProperty(const std::string& Prop, const std::string& Value);
};

}  // namespace ie
