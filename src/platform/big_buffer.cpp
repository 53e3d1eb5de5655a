#include "platform/big_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>

#include "platform/checked.h"

namespace ie {

static std::size_t PageSize() noexcept {
  static const std::size_t page = [] {
    const long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::size_t>(p) : std::size_t{4096};
  }();
  return page;
}

// The length actually mapped for `size` bytes: whole pages, and whole huge
// pages for big buffers. The kernel backs only whole aligned huge pages with
// huge pages, so a tail of a few hundred KiB would otherwise fault in page by
// page; under virtualisation each such fault costs more than zeroing a huge
// page does.
static bool MappedLength(std::size_t size, std::size_t& len) noexcept {
  const std::size_t unit = size >= kBigBufferThreshold ? kBigBufferThreshold : PageSize();
  const auto padded = CheckedAdd<std::size_t>(size, unit - 1);
  if (!padded) return false;
  len = *padded & ~(unit - 1);
  return true;
}

std::uint8_t* AllocSystemPages(std::size_t size) noexcept {
  std::size_t len = 0;
  if (size == 0 || !MappedLength(size, len)) return nullptr;
  constexpr int kProt = PROT_READ | PROT_WRITE;
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS;
  if (size < kBigBufferThreshold) {
    void* p = ::mmap(nullptr, len, kProt, kFlags, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
  }
  // The kernel only backs whole aligned huge pages with huge pages, and may
  // hand out any page boundary: map one huge page more than needed and give
  // back the unaligned head and the rest of the tail.
  constexpr std::size_t kHuge = kBigBufferThreshold;
  const auto span = CheckedAdd<std::size_t>(len, kHuge - PageSize());
  if (!span) return nullptr;
  void* raw = ::mmap(nullptr, *span, kProt, kFlags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHuge - 1) & ~static_cast<std::uintptr_t>(kHuge - 1);
  const std::size_t head = aligned - start;
  const std::size_t tail = *span - head - len;
  if (head != 0) ::munmap(raw, head);
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + len), tail);
  // Only advice: without huge pages the buffer works the same, only slower.
  ::madvise(reinterpret_cast<void*>(aligned), len, MADV_HUGEPAGE);
  return reinterpret_cast<std::uint8_t*>(aligned);
}

void FreeSystemPages(std::uint8_t* p, std::size_t size) noexcept {
  std::size_t len = 0;
  if (p != nullptr && MappedLength(size, len)) ::munmap(p, len);
}

TBigBuffer::TBigBuffer(std::size_t size) : fSize(size) {
  if (size == 0) return;
  if (size >= kBigBufferThreshold) {
    fData = AllocSystemPages(size);
    if (fData == nullptr) throw std::bad_alloc();
    fMapped = true;
  } else {
    fHeap = std::make_unique<std::uint8_t[]>(size);  // value-initialised: zero
    fData = fHeap.get();
  }
}

TBigBuffer::TBigBuffer(TBigBuffer&& other) noexcept { swap(other); }

TBigBuffer& TBigBuffer::operator=(TBigBuffer&& other) noexcept {
  if (this != &other) {
    Reset();
    swap(other);
  }
  return *this;
}

void TBigBuffer::swap(TBigBuffer& other) noexcept {
  std::swap(fData, other.fData);
  std::swap(fSize, other.fSize);
  std::swap(fMapped, other.fMapped);
  fHeap.swap(other.fHeap);
}

void TBigBuffer::Reset() noexcept {
  if (fMapped) FreeSystemPages(fData, fSize);
  fHeap.reset();
  fData = nullptr;
  fSize = 0;
  fMapped = false;
}

}  // namespace ie
