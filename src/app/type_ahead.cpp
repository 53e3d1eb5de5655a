/*
 * Keeps a search prefix: keys less than kIntervalMs apart extend it, and a longer pause restarts
 * it.
 */
#include "app/type_ahead.h"

namespace ie {

const std::string& TTypeAhead::Type(char c, std::int64_t nowMs) {
  if (nowMs - fLastMs >= kIntervalMs) fPrefix.clear();
  fPrefix += c;
  fLastMs = nowMs;
  return fPrefix;
}

const std::string& TTypeAhead::Backspace() {
  if (!fPrefix.empty()) fPrefix.pop_back();
  return fPrefix;
}

}  // namespace ie
