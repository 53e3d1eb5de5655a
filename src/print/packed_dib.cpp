#include "print/packed_dib.h"

namespace ie {

TPackedDib TPackedDib::Allocate(std::size_t size) {
  TPackedDib dib;
  // calloc: padding bytes must be zero, and large blocks come zeroed from
  // the system without a pass over them.
  dib.fData.reset(static_cast<std::uint8_t*>(std::calloc(size ? size : 1, 1)));
  dib.fSize = dib.fData ? size : 0;
  return dib;
}

}  // namespace ie
