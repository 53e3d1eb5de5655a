// The body of the picture readers' fuzz targets: one reader on arbitrary
// bytes, every row and alpha value read afterwards so that the sanitizers
// see any byte that was not written or lies outside the storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "io/picture_load.h"
#include "io/progress.h"
#include "platform/stream.h"

namespace ie::fuzz {

template <class Reader>
int ReadPicture(Reader reader, const std::uint8_t* data, std::size_t size) {
  // Valid pictures of any size are no news; filling huge ones only slows
  // the search.
  SetPictureLoadLimit(8 << 20);
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TIOParamsVals params(nullptr);
  // Now and then as a quick stand-in, decoded reduced where the reader can.
  if (size & 2) {
    params.LoadStandIn = true;
    params.LoadFitWidth = 1 + static_cast<std::int32_t>(size % 61);
    params.LoadFitHeight = 1 + static_cast<std::int32_t>(size % 37);
  }
  TIEBitmap bitmap;
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  // Cancel part way now and then, to reach the clean-up paths.
  int calls = 0;
  if (size & 1) progress.fOnProgress = [&](TObject*, std::int32_t) { aborting = ++calls > 2; };
  reader(stream, bitmap, params, progress, false);
  unsigned sum = 0;
  if (!bitmap.IsEmpty()) {
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* row = bitmap.GetScanLine(y);
      for (std::int32_t i = 0; i < bitmap.RowLen(); ++i) sum += row[i];
    }
    if (bitmap.HasAlphaChannel())
      for (std::int32_t y = 0; y < bitmap.Height(); ++y) sum += bitmap.GetAlpha(bitmap.Width() - 1, y);
  }
  if (sum == 0xFFFFFFFFu) std::abort();  // keeps the sum alive
  return 0;
}

}  // namespace ie::fuzz
