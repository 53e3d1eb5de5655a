// A plane of 1- or 8-bit values with the bounding box of its non-zero pixels
// and a flag telling whether every pixel holds its maximum. It carries 32-bit
// BMP alpha to the image container, and serves as a scratch plane.
#pragma once

#include <cstdint>
#include <vector>

namespace ie {

class TIEMask {
 public:
  static constexpr std::int32_t kEmptyBox = 2147483647;

  TIEMask() = default;

  std::int32_t Width() const { return fWidth; }
  std::int32_t Height() const { return fHeight; }
  std::int32_t BitsPerPixel() const { return fBitsPerPixel; }
  std::int32_t Rowlen() const { return fRowlen; }
  std::uint8_t* Bits() { return fBits.empty() ? nullptr : fBits.data(); }
  const std::uint8_t* Bits() const { return fBits.empty() ? nullptr : fBits.data(); }

  // Inclusive bounding box of the non-zero pixels.
  std::int32_t X1 = kEmptyBox, Y1 = kEmptyBox, X2 = 0, Y2 = 0;
  // Every pixel holds its maximum; exact after SyncFull.
  bool Full = false;

  // A new zero-filled plane; the old content is lost. Negative sizes count as
  // 0. A plane too large to address raises std::bad_alloc.
  void AllocateBits(std::int32_t width, std::int32_t height, std::int32_t bitsperpixel);
  void FreeBits();
  void Fill(std::int32_t Alpha);
  void Empty();
  void SetPixel(std::int32_t x, std::int32_t y, std::int32_t Alpha);
  std::int32_t GetPixel(std::int32_t x, std::int32_t y) const;
  bool IsPointInside(std::int32_t x, std::int32_t y) const { return GetPixel(x, y) != 0; }
  // Logical row Row (0 = top); callers keep 0 <= Row < Height.
  std::uint8_t* GetScanLine(std::int32_t Row) {
    return fBits.data() + static_cast<std::int64_t>(fRowlen) * (fHeight - 1 - Row);
  }
  const std::uint8_t* GetScanLine(std::int32_t Row) const {
    return fBits.data() + static_cast<std::int64_t>(fRowlen) * (fHeight - 1 - Row);
  }
  bool IsEmpty() const { return X1 == kEmptyBox; }
  void SyncFull();
  void SyncRect();
  void Assign(const TIEMask* Source);

 private:
  void EmptyBox();
  void Grow(std::int32_t x, std::int32_t y);

  std::int32_t fWidth = 0, fHeight = 0, fBitsPerPixel = 0, fRowlen = 0;
  std::vector<std::uint8_t> fBits;  // bottom-up rows
};

}  // namespace ie
