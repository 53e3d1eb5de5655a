// A picture with transparency as it looks on white paper: what the page,
// the print dialog's preview and the main window's preview all show. The
// container keeps its stored colours and alpha; only what is drawn is
// composited.
#pragma once

#include <cstdint>

namespace ie {

class TIEBitmap;

// True when `image` has an alpha channel with a value below 255 in the
// picture's area: the paper shows through somewhere.
bool ShowsPaper(TIEBitmap& image);

// `out` becomes `image` blended over white, exactly: each colour c with
// alpha a gives (c * a + 255 * (255 - a)) / 255, rounded, so opaque pixels
// keep their colour and transparent ones are white. A palette picture
// whose every index has one alpha (a GIF's transparent index) stays a
// palette picture with blended entries, and keeps its look when reduced;
// any other picture becomes 24-bit colour. False, with `out` empty, when
// the copy cannot be allocated.
bool CompositeOnPaper(TIEBitmap& image, TIEBitmap& out);

// One colour byte `c` at alpha `a` on white paper.
inline std::uint8_t OnPaper(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

}  // namespace ie
