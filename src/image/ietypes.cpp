/*
 * Holds the single process-wide default resolution record, created on first call.
 */
#include "image/ietypes.h"

namespace ie {

TIEDefaultDpi& IEDefaultDpi() {
  static TIEDefaultDpi dpi;
  return dpi;
}

}  // namespace ie
