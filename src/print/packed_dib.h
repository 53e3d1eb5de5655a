// A packed device-independent bitmap in one owned block: the 40-byte info
// header, the colour table, then the pixel rows bottom-up, each padded to
// 4 bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "platform/big_buffer.h"
#include "platform/bitmap.h"
#include "platform/dib_info.h"

namespace ie {

// Large blocks are pages of the system (huge pages, like the images'),
// given back with their length; small ones are heap memory.
struct TPackedDibFree {
  std::size_t mapped = 0;
  void operator()(std::uint8_t* p) const {
    if (mapped != 0)
      FreeSystemPages(p, mapped);
    else
      std::free(p);
  }
};

class TPackedDib {
 public:
  TPackedDib() = default;
  // A block of `size` bytes, all zero; empty when it cannot be obtained.
  static TPackedDib Allocate(std::size_t size);

  bool Empty() const { return fData == nullptr; }
  std::size_t Size() const { return fSize; }
  std::uint8_t* Data() { return fData.get(); }
  const std::uint8_t* Data() const { return fData.get(); }

  // Callers keep Size() >= 40 and the header consistent with the block.
  TBitmapInfoHeader Header() const {
    TBitmapInfoHeader h;
    std::memcpy(&h, fData.get(), sizeof h);
    return h;
  }
  const TRGBQuad* Colors() const {
    return reinterpret_cast<const TRGBQuad*>(fData.get() + sizeof(TBitmapInfoHeader));
  }
  // The pixel rows: everything after the header and its colour table.
  std::span<const std::uint8_t> Bits() const {
    const std::size_t offset =
        sizeof(TBitmapInfoHeader) + 4 * static_cast<std::size_t>(DibColorCount(Header().biBitCount));
    return offset <= fSize ? std::span<const std::uint8_t>(fData.get() + offset, fSize - offset)
                           : std::span<const std::uint8_t>();
  }

 private:
  std::unique_ptr<std::uint8_t, TPackedDibFree> fData;
  std::size_t fSize = 0;
};

}  // namespace ie
