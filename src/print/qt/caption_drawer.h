// Captions drawn as the device prints them: a line of text in the system's
// sans font, black, crisp at the device's own resolution (no grey edges),
// handed to the canvas as a 1-bit picture, which a page holds small and
// exact. Needs the application's fonts (a QGuiApplication).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "print/sheet_print.h"

namespace ie {

// Captions of `points` points whose texts `text` gives (empty: none),
// centred in their band, cut in the middle with an ellipsis where the band
// is too narrow.
TCaptionDraw CaptionDrawer(std::function<std::string(std::int32_t picture)> text, double points);

}  // namespace ie
