#include "app/preview_rules.h"

#include <cmath>

namespace ie {
namespace {

std::int32_t Trunc(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

}  // namespace

TPreviewRect PreviewPlacement(std::int32_t w, std::int32_t h, std::int32_t cw, std::int32_t ch) {
  if (w <= 0 || h <= 0) return {cw, ch};
  const double a = static_cast<double>(w) / h;
  std::int32_t W, H;
  if (w > h) {
    W = cw;
    H = Trunc(cw / a);
    if (H > ch) {
      H = ch;
      W = Trunc(ch * a);
    }
  } else {
    H = ch;
    W = Trunc(ch * a);
    if (W > cw) {
      W = cw;
      H = Trunc(cw / a);
    }
  }
  return {W, H};
}

std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace ie
