#include "print/packed_dib.h"

namespace ie {

TPackedDib TPackedDib::Allocate(std::size_t size) {
  TPackedDib dib;
  // Padding bytes must be zero. A strip of a page is tens of MiB: fresh
  // pages of the system are zero already, and as huge pages they fault in a
  // few dozen times rather than thousands.
  if (size >= kBigBufferThreshold) {
    dib.fData.reset(AllocSystemPages(size));
    dib.fData.get_deleter().mapped = size;
  } else {
    dib.fData.reset(static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1)));
  }
  dib.fSize = dib.fData ? size : 0;
  return dib;
}

}  // namespace ie
