// Picture-sized buffers: zero-filled, huge-page aligned when large, and
// every mapping given back.
#include "platform/big_buffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/bitmap.h"

namespace ie {
namespace {

constexpr std::size_t kHuge = kBigBufferThreshold;

bool AllZero(const std::uint8_t* p, std::size_t n) {
  return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

// Whether the page holding `p` is mapped in this process.
bool PageMapped(const void* p) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  unsigned char vec = 0;
  auto* base = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(p) & ~(page - 1));
  return ::mincore(base, 1, &vec) == 0;
}

// The line starting with `field` of the mapping that starts at `p`, from
// /proc/self/smaps; "" when no mapping starts there.
std::string SmapsLine(const void* p, const std::string& field) {
  char start[32];
  std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(start, 0) == 0) inside = true;
    if (inside && line.rfind(field, 0) == 0) return line;
  }
  return {};
}

std::string VmFlagsOf(const void* p) { return SmapsLine(p, "VmFlags:"); }

TEST(TBigBuffer, GivesZeroedWritableBytesFromTheHeapOrThePages) {
  const std::size_t sizes[] = {1, 4095, kHuge - 1, kHuge, kHuge + 1, 3 * kHuge + 4097};
  for (const std::size_t n : sizes) {
    TBigBuffer buf(n);
    ASSERT_NE(buf.data(), nullptr) << n;
    EXPECT_EQ(buf.size(), n);
    EXPECT_EQ(buf.Mapped(), n >= kHuge) << n;
    if (buf.Mapped()) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buf.data()) % kHuge, 0u) << n;
    }
    EXPECT_TRUE(AllZero(buf.data(), n)) << n;
    buf.data()[0] = 1;
    buf.data()[n - 1] = 2;  // the last byte belongs to the buffer
    EXPECT_EQ(buf.data()[n - 1], 2);
  }
  const TBigBuffer none(0);
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_TRUE(none.empty());
}

TEST(TBigBuffer, MovesHandOverOwnershipAndEveryMappingIsReleased) {
  TBigBuffer a(kHuge + 10);
  const std::uint8_t* mapped = a.data();
  a.data()[5] = 7;
  TBigBuffer b(std::move(a));
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(b.data(), mapped);
  EXPECT_EQ(b.data()[5], 7);

  TBigBuffer small(100);
  small.swap(b);
  EXPECT_EQ(small.data(), mapped);
  EXPECT_FALSE(b.Mapped());
  EXPECT_EQ(b.size(), 100u);

  // Assigning over a mapped buffer gives its pages back, the first and the last.
  small = std::move(b);
  EXPECT_FALSE(PageMapped(mapped));
  EXPECT_FALSE(PageMapped(mapped + kHuge + 9));
  EXPECT_EQ(small.size(), 100u);

  std::uint8_t* raw = AllocSystemPages(kHuge * 2 + 1);
  ASSERT_NE(raw, nullptr);
  EXPECT_TRUE(PageMapped(raw + kHuge * 2));
  FreeSystemPages(raw, kHuge * 2 + 1);
  EXPECT_FALSE(PageMapped(raw));
  EXPECT_FALSE(PageMapped(raw + kHuge * 2));

  EXPECT_EQ(AllocSystemPages(0), nullptr);
  EXPECT_EQ(AllocSystemPages(SIZE_MAX), nullptr);
}

// The size of the mapping that starts at `p`, in KiB; 0 when none does.
std::size_t MappingKiB(const void* p) {
  const std::string line = SmapsLine(p, "Size:");
  return line.empty() ? 0 : std::stoul(line.substr(5));
}

// A big buffer's tail is a whole huge page too, not a run of small pages
// that would each fault in on their own; freeing gives all of it back.
TEST(TBigBuffer, BigBuffersMapWholeHugePages) {
  for (const std::size_t n : {kHuge, kHuge + 1, 3 * kHuge - 4096, 5 * kHuge + 1500}) {
    std::uint8_t* p = AllocSystemPages(n);
    ASSERT_NE(p, nullptr) << n;
    const std::size_t whole = (n + kHuge - 1) / kHuge * kHuge;
    EXPECT_EQ(MappingKiB(p) * 1024, whole) << n;
    EXPECT_TRUE(PageMapped(p + whole - 1)) << n;
    FreeSystemPages(p, n);
    EXPECT_FALSE(PageMapped(p)) << n;
    EXPECT_FALSE(PageMapped(p + whole - 1)) << n;
  }
}

TEST(TBigBuffer, LargeBuffersAskForHugePages) {
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
    GTEST_SKIP() << "kernel without transparent huge pages";
  TBigBuffer buf(4 * kHuge);
  const std::string flags = VmFlagsOf(buf.data());
  ASSERT_FALSE(flags.empty()) << "no mapping starts at the buffer";
  EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

// The platform bitmap keeps its behaviour whichever side of the threshold
// its pixels lie: the common top-left part survives, new pixels are zero.
TEST(TBitmap, ResizeAcrossTheBigBufferThreshold) {
  auto pattern = [](std::int32_t x, std::int32_t y) { return static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 251); };
  struct Step {
    std::int32_t w, h;
  };
  // Widths are multiples of 4, so rows carry no padding.
  const Step steps[] = {{100, 100}, {1500, 1500}, {1600, 1700}, {1452, 1450}, {48, 60}, {2000, 1200}};
  TBitmap bmp;
  bmp.SetPixelFormat(pf8bit);
  std::int32_t oldW = 0, oldH = 0;
  for (const Step& s : steps) {
    bmp.SetSize(s.w, s.h);
    ASSERT_EQ(bmp.RowBytes(), s.w);
    std::int64_t wrong = 0;
    for (std::int32_t y = 0; y < s.h; ++y) {
      const std::uint8_t* row = bmp.ScanLine(y);
      for (std::int32_t x = 0; x < s.w; ++x)
        wrong += row[x] != (x < oldW && y < oldH ? pattern(x, y) : 0);
    }
    EXPECT_EQ(wrong, 0) << s.w << "x" << s.h << " after " << oldW << "x" << oldH;
    for (std::int32_t y = 0; y < s.h; ++y)
      for (std::int32_t x = 0; x < s.w; ++x) bmp.ScanLine(y)[x] = pattern(x, y);
    oldW = s.w;
    oldH = s.h;
  }
  bmp.SetPixelFormat(pf32bit);
  EXPECT_EQ(bmp.RowBytes(), 8000);
  EXPECT_TRUE(AllZero(bmp.ScanLine(0), static_cast<std::size_t>(8000) * 1200));
}

}  // namespace
}  // namespace ie
