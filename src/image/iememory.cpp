/*
 * Wraps heap and system-page allocation behind one shared size cap, held in IEMaxBlockSize's
 * static value.
 */
#include "image/iememory.h"

#include <cstdlib>

#include "platform/big_buffer.h"

namespace ie {

std::int64_t& IEMaxBlockSize() noexcept {
  static std::int64_t limit = -1;
  return limit;
}

// A negative limit disables the cap; with limit 1000, a request of 1001 is refused.
static bool OverLimit(std::size_t size) {
  const std::int64_t limit = IEMaxBlockSize();
  return limit >= 0 && size > static_cast<std::uint64_t>(limit);
}

std::uint8_t* IEHeapAlloc(std::size_t size) noexcept {
  // A zero-size request returns nullptr without calling malloc.
  if (size == 0 || OverLimit(size)) return nullptr;
  return static_cast<std::uint8_t*>(std::malloc(size));
}

void IEHeapFree(std::uint8_t* p) noexcept { std::free(p); }

std::uint8_t* IESystemAlloc(std::size_t size) noexcept {
  if (size == 0 || OverLimit(size)) return nullptr;
  return AllocSystemPages(size);
}

void IESystemFree(std::uint8_t* p, std::size_t size) noexcept { FreeSystemPages(p, size); }

}  // namespace ie
