// The main window's rules that need no window: where the preview picture
// goes, and how an error's message becomes the error box's text.
#pragma once

#include <cstdint>
#include <string>

namespace ie {

struct TPreviewRect {
  std::int32_t Width, Height;
  friend bool operator==(const TPreviewRect&, const TPreviewRect&) = default;
};

// The picture box stretches proportionally and anchors the picture at its
// top-left corner: the size of the rectangle (0,0)-(W,H) for a picture of
// w x h in a client area of cw x ch.
TPreviewRect PreviewPlacement(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch);

// The error box text: a full stop is added when the message's last
// character has a code above that of the full stop.
std::string ErrorBoxText(const std::string& message);

}  // namespace ie
