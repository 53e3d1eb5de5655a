// The load limit at its value: a BMP load that would take more than 2 GiB,
// counting everything it allocates (a 32-bit image's alpha planes too), is
// refused before it allocates anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/bmp_writer.h"
#include "image/container_fixture.h"
#include "io/imageio.h"

namespace ie {
namespace {

// A load the limit lets through goes on to allocate its pixels. Here no
// allocation of that size can succeed (no block above 1 MB, no fragments, no
// file), so the test needs no gigabytes: a load that reached the allocation
// leaves the container emptied by the refusal, one the limit stopped leaves
// the previous image as it was.
using BmpLoadLimit = test::ContainerTest;  // restores the settings changed here

TEST_F(BmpLoadLimit, JustUnderTwoGiBGoesOnToAllocateJustOverDoesNot) {
  IEMaxBlockSize() = 1 << 20;
  IEGlobalSettings().AllowFragmentedMemory = false;
  IEGlobalSettings().AllowFileFallback = false;

  // 32-bit files load as 24-bit rows. Bytes a load takes: the rows, a row
  // table of 8 bytes a row, the mask and the alpha channel (a byte a pixel
  // each) when transparency is handled, and the file row with its read-ahead
  // buffer (at most 256 KiB).
  const struct {
    std::int32_t w, h;
    bool alpha;
    bool reachesAllocation;
  } cases[] = {
      // 1287402648 + 8904 + 858267690 + 1804404 = 2147483646, one under 2^31 - 1
      {385565, 1113, true, true},
      // 1288241500 + 418600 + 858757900 + 65648 = 2147483648, one over
      {8206, 52325, true, false},
      // The same without the alpha planes: 1288725748
      {8206, 52325, false, true},
  };
  for (const auto& c : cases) {
    test::TBmpDesc s;
    s.width = c.w;
    s.height = c.h;
    s.bitCount = 32;
    s.rawPixelData = {1, 2, 3, 4};  // the rest of the pixels is missing
    const std::string file = fTemp.File("big.bmp");
    ASSERT_TRUE(test::WriteFileBytes(file, test::WriteBmp(s)));

    TImageIO io;
    TIEBitmap& image = *io.IEBitmap();
    image.MinFileSize = INT64_MAX;  // the pixels would go to memory
    ASSERT_TRUE(image.Allocate(2, 2, ie24RGB));
    io.Params().BMP_HandleTransparency = c.alpha;
    io.LoadFromFileBMP(file);
    EXPECT_TRUE(io.Aborting());
    EXPECT_EQ(io.Params().Width, c.w) << "the header was read";
    EXPECT_EQ(image.Width(), c.reachesAllocation ? 0 : 2)
        << c.w << " x " << c.h << (c.alpha ? " with" : " without") << " alpha planes";
  }
}

}  // namespace
}  // namespace ie
