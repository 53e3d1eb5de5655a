// Where the container's pixel blocks come from: the general heap or
// zero-filled blocks from the operating system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ie {

// nullptr when the heap refuses.
std::uint8_t* IEHeapAlloc(std::size_t size) noexcept;
void IEHeapFree(std::uint8_t* p) noexcept;
// A zero-filled block of the system (huge-page backed when large); nullptr
// when refused. Free it with the size it was asked for.
std::uint8_t* IESystemAlloc(std::size_t size) noexcept;
void IESystemFree(std::uint8_t* p, std::size_t size) noexcept;

// The largest block either source grants; -1 (the default) leaves the limit
// to the system. Lets a constrained process, and the tests, steer large
// images into fragments or files before the system runs short.
std::int64_t& IEMaxBlockSize() noexcept;

}  // namespace ie
