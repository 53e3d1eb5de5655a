// A picture's pixels as an image of a page, encoded as PDF and PostScript
// both carry it, in the narrowest form that holds every one of them
// exactly: 1-bit, grey or RGB, compressed losslessly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace ie {

// Hands row y (0 = top) of a width-pixel image as blue, green, red bytes.
using TBgrRows = std::function<void(std::int64_t y, std::uint8_t* bgr)>;

enum TPageColorSpace : std::uint8_t { pcsGray, pcsRgb };
// LZW: for readers without Flate (PostScript level 2).
enum TPageFilter : std::uint8_t { pfFlate, pfCcittG4, pfDct, pfLzw };

struct TPageImage {
  std::int64_t Width = 0, Height = 0;
  TPageColorSpace ColorSpace = pcsRgb;
  int BitsPerComponent = 8;
  TPageFilter Filter = pfFlate;
  // Flate rows each start with a PNG filter byte (predictor 15).
  bool PngRows = false;
  // DCT data of three components is YCbCr (else RGB).
  bool YCbCr = true;
  // The compressed samples, as the filter decodes them.
  std::string Data;
};

// What tells two page images apart: their form, their data's length and
// two fingerprints of it (FNV-1a and the library's hash), 128 bits between
// them. A writer keeps the images it holds by it, so that a picture placed
// again (copies on a sheet) goes in once.
using TPageImageKey = std::tuple<std::int64_t, std::int64_t, int, int, int, bool, bool, std::size_t,
                                 std::uint64_t, std::size_t>;
TPageImageKey PageImageKey(const TPageImage& image);

// The name of the filter that decodes the image's data ("/FlateDecode"),
// and its parameters as a dictionary ("<< /K -1 ... >>"; empty for none),
// as PDF and PostScript both write them.
std::string DecodeFilterName(const TPageImage& image);
std::string DecodeParameters(const TPageImage& image);

// The image in its narrowest exact form (a first pass over the rows tells
// black and white, grey or colour), from a second pass over the rows,
// compressed by `filter` (Flate or LZW); a black-and-white image goes
// CCITT G4 when that is smaller, a photograph through PNG's Paeth filter
// before Flate. Rows are asked for in any order, each two or three times.
TPageImage MakePageImage(std::int64_t width, std::int64_t height, const TBgrRows& rows,
                        TPageFilter filter = pfFlate);

}  // namespace ie
