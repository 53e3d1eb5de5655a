// Selecting a list item by typing its first letters.
#pragma once

#include <cstdint>
#include <string>

namespace ie {

class TTypeAhead {
 public:
  // Characters typed less than this many milliseconds apart extend the prefix.
  static constexpr std::int64_t kIntervalMs = 500;

  // A character typed at time nowMs; returns the prefix to search for.
  const std::string& Type(char c, std::int64_t nowMs);
  // Backspace: drops the prefix's last character; returns the prefix.
  const std::string& Backspace();
  const std::string& Prefix() const { return fPrefix; }

 private:
  std::string fPrefix;
  std::int64_t fLastMs = INT64_MIN / 2;
};

}  // namespace ie
