// The PDF file of a job, made with qpdf: pages whose content the caller
// writes, and the images they draw. This file and its source are C++17, as
// clang 14 cannot read qpdf 11's headers as C++20: keep the interface to
// what both can read.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "print/pages/page_image.h"

namespace ie {

class TPdfDocument {
 public:
  // Image data waits in an unnamed file in `folder` until Write; failures
  // to keep it name the output as `shown`. Errors are std::runtime_error
  // with the message to show.
  TPdfDocument(const std::string& title, const std::string& creator, const std::string& folder,
               const std::string& shown);
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // Adds the image to the page being made; returns its name there ("/Im3").
  std::string AddImage(const TPageImage& image);
  // Ends the page being made: the paper in points, and what it draws.
  void AddPage(double width, double height, const std::string& content);
  // Every page so far, as a PDF file handed to `write` in pieces.
  void Write(const std::function<void(const unsigned char*, std::size_t)>& write);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> f;
};

}  // namespace ie
