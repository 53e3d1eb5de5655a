/*
 * Computes the preview's fitted size and the error box text without touching any window.
 */
#include "app/preview_rules.h"

#include "platform/checked.h"

namespace ie {

TPreviewRect PreviewPlacement(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch) {
  if (w <= 0 || h <= 0) return {cw, ch};
  const double a = static_cast<double>(w) / h;
  std::int32_t W, H;
  if (w > h) {
    W = cw;
    // 200x100 in 100x40: the width gives H 50, too tall, so H becomes 40 and W 80.
    H = TruncToInt(cw / a);
    if (H > ch) {
      H = ch;
      W = TruncToInt(ch * a);
    }
  } else {
    H = ch;
    W = TruncToInt(ch * a);
    if (W > cw) {
      W = cw;
      H = TruncToInt(cw / a);
    }
  }
  return {W, H};
}

std::string ErrorBoxText(const std::string& message) {
  // The unsigned cast means bytes above 127 also get a full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace ie
