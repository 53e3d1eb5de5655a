// Pixel formats, colour records and the small enumerations shared by the
// image container, the decoder and the renderer.
#pragma once

#include <cstdint>

#include "platform/color.h"

namespace ie {

enum TIEPixelFormat : std::uint8_t {
  ienull = 0,
  ie1g = 1,
  ie8p = 2,
  ie8g = 3,
  ie16g = 4,
  ie24RGB = 5,
  ie32f = 6,
  ieCMYK = 7,
  ie48RGB = 8,
  ieCIELab = 9,
  ie32RGB = 10,
};

// A set of pixel formats, one bit per format.
using TIEPixelFormatSet = std::uint16_t;
constexpr TIEPixelFormatSet PixelFormatSet(TIEPixelFormat f) {
  return static_cast<TIEPixelFormatSet>(1u << f);
}

// Bits per pixel and channel count of each format.
constexpr int IEBitsPerPixel(TIEPixelFormat f) {
  constexpr int kBits[] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
  return f <= ie32RGB ? kBits[f] : 0;
}
constexpr int IEChannelCount(TIEPixelFormat f) {
  constexpr int kChannels[] = {0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};
  return f <= ie32RGB ? kChannels[f] : 0;
}

#pragma pack(push, 1)
struct TRGB {
  std::uint8_t b, g, r;
  friend bool operator==(const TRGB&, const TRGB&) = default;
};
struct TRGBA {
  std::uint8_t b, g, r, a;
  friend bool operator==(const TRGBA&, const TRGBA&) = default;
};
struct TRGB48 {
  std::uint16_t r, g, b;
  friend bool operator==(const TRGB48&, const TRGB48&) = default;
};
struct TCMYK {
  std::uint8_t c, m, y, k;
  friend bool operator==(const TCMYK&, const TCMYK&) = default;
};
struct TCIELab {
  std::uint8_t l;
  std::int8_t a, b;
  friend bool operator==(const TCIELab&, const TCIELab&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TRGB) == 3 && sizeof(TRGBA) == 4 && sizeof(TRGB48) == 6);
static_assert(sizeof(TCMYK) == 4 && sizeof(TCIELab) == 3);

constexpr TRGB TColor2TRGB(TColor c) { return TRGB{GetBValue(c), GetGValue(c), GetRValue(c)}; }

enum TIELocation : std::uint8_t { ieMemory = 0, ieFile = 1, ieTBitmap = 2 };
enum TIEBitmapOrigin : std::uint8_t { ieboBOTTOMLEFT = 0, ieboTOPLEFT = 1 };
enum TIEMemoryAllocator : std::uint8_t { iemaVCL = 0, iemaSystem = 1, iemaAuto = 2 };
enum TIEDitherMethod : std::uint8_t { ieOrdered = 0, ieThreshold = 1 };

// TIEDataAccess: a set of iedRead and iedWrite.
using TIEDataAccess = std::uint8_t;
constexpr TIEDataAccess iedRead = 1;
constexpr TIEDataAccess iedWrite = 2;

// The process-wide default resolution, set once at start-up.
struct TIEDefaultDpi {
  std::int32_t X = 300;
  std::int32_t Y = 300;
};
TIEDefaultDpi& IEDefaultDpi();

}  // namespace ie
