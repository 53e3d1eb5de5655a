// A zero-filled byte buffer sized for whole pictures. Large ones come
// straight from the system as anonymous pages: those are zero already, so
// no pass over the bytes is needed, and they are asked for as huge pages, so
// that a first write into a picture of 72 MB takes a few dozen page faults
// rather than eighteen thousand. Small ones stay on the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ie {

// From this size on a buffer is mapped pages (a huge page on x86-64).
inline constexpr std::size_t kBigBufferThreshold = std::size_t{2} << 20;

// Zero-filled pages of the system, at least `size` bytes, starting on a
// huge-page boundary when the size is at least kBigBufferThreshold; nullptr
// when refused or size is 0. Give them back with FreeSystemPages(p, size)
// with the same size.
std::uint8_t* AllocSystemPages(std::size_t size) noexcept;
void FreeSystemPages(std::uint8_t* p, std::size_t size) noexcept;

class TBigBuffer {
 public:
  TBigBuffer() noexcept = default;
  // `size` zero bytes; std::bad_alloc when refused.
  explicit TBigBuffer(std::size_t size);
  ~TBigBuffer() { Reset(); }
  TBigBuffer(TBigBuffer&& other) noexcept;
  TBigBuffer& operator=(TBigBuffer&& other) noexcept;
  TBigBuffer(const TBigBuffer&) = delete;
  TBigBuffer& operator=(const TBigBuffer&) = delete;

  std::uint8_t* data() noexcept { return fData; }
  const std::uint8_t* data() const noexcept { return fData; }
  std::size_t size() const noexcept { return fSize; }
  bool empty() const noexcept { return fSize == 0; }
  // Whether the bytes are mapped pages rather than heap memory.
  bool Mapped() const noexcept { return fMapped; }

  void swap(TBigBuffer& other) noexcept;
  void Reset() noexcept;

 private:
  std::uint8_t* fData = nullptr;
  std::size_t fSize = 0;
  bool fMapped = false;
  std::unique_ptr<std::uint8_t[]> fHeap;
};

}  // namespace ie
