// What a PDF file holds, read back with qpdf for the tests. C++17, as its
// source: clang 14 cannot read qpdf 11's headers as C++20.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace ie::test {

// An image of the file: its size, colour space (the first name of an
// array), bits and filter.
struct TStoredImage {
  long long width = 0, height = 0;
  std::string colorSpace;
  int bits = 0;
  std::string filter;
};

inline bool operator==(const TStoredImage& a, const TStoredImage& b) {
  return a.width == b.width && a.height == b.height && a.colorSpace == b.colorSpace && a.bits == b.bits &&
         a.filter == b.filter;
}

inline std::ostream& operator<<(std::ostream& o, const TStoredImage& s) {
  return o << s.width << "x" << s.height << " " << s.colorSpace << " " << s.bits << " " << s.filter;
}

// The images of every page, in page order.
std::vector<TStoredImage> StoredImages(const std::string& pdf);

std::size_t PdfPageCount(const std::string& pdf);

}  // namespace ie::test
