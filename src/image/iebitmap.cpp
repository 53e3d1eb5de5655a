/*
 * Keeps an image's pixels in one of three places and hands out row addresses for them: a memory
 * block or row fragments, a file buffer mapped row by row, or a platform TBitmap the container
 * owns or wraps for another owner. Allocation picks the place from the byte size and MinFileSize,
 * falls back to the others, and ReleaseStorage undoes whichever was used. Changing place, format
 * or size hands the storage to a temporary with SwitchTo, allocates anew, copies rows with
 * CopyRowsFrom, and hands the old storage back on failure. A wrapped bitmap can change behind the
 * container, so getters and RowAddress refresh from it first.
 */
#include "image/iebitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/iemask.h"
#include "image/iememory.h"
#include "image/pixel_convert.h"
#include "platform/bitmap.h"
#include "platform/checked.h"
#include "platform/sysutils.h"

namespace ie {

namespace {

// In iemaAuto mode, blocks smaller than this are tried on the heap first.
constexpr std::int64_t kHeapThreshold = 1048576;
// After the first round of four, fragment splitting stops once each fragment would hold fewer
// bytes than this.
constexpr std::int64_t kMinFragmentBytes = 10485760;
// MinFileSize used when no default is set and the physical memory size is unknown.
constexpr std::int64_t kDefaultMinFileSizeFallback = 33554432;

std::int64_t InitialMinFileSize() {
  const std::int64_t d = IEGlobalSettings().DefaultMinFileSize;
  if (d != -1) return d;
  const std::uint64_t total = TotalPhysicalMemory();
  if (total == 0) return kDefaultMinFileSizeFallback;
  // Example: with 8589934592 bytes of memory and no setting, images up to about 6.6e9 bytes stay
  // in memory.
  return static_cast<std::int64_t>(static_cast<double>(total) / 1.3);
}

// Restores a container's Access on every way out of a copy.
class TAccessGuard {
 public:
  // The old Access is read before the new one is set, and the destructor restores it even when the
  // copy throws.
  TAccessGuard(TIEBaseBitmap& bmp, TIEDataAccess a) : fBmp(bmp), fOld(bmp.Access) { bmp.Access = a; }
  ~TAccessGuard() { fBmp.Access = fOld; }
  TAccessGuard(const TAccessGuard&) = delete;
  TAccessGuard& operator=(const TAccessGuard&) = delete;

 private:
  TIEBaseBitmap& fBmp;
  TIEDataAccess fOld;
};

// The platform format a pixel format is kept in; false when it has none.
bool PlatformFormatFor(TIEPixelFormat pf, TPixelFormat& out) {
  switch (pf) {
    case ie1g: out = pf1bit; return true;
    case ie8p:
    case ie8g:
    // ie16g has no 16-bit platform form: callers narrow the container's format to ie8g alongside
    // this mapping.
    case ie16g: out = pf8bit; return true;
    case ie24RGB: out = pf24bit; return true;
    case ie32RGB: out = pf32bit; return true;
    default: return false;
  }
}

bool IsGreyRamp(const TBitmap& bmp) {
  TRGBQuad table[256];
  const int n = bmp.GetColorTable(0, 256, table);
  // Only the n entries the bitmap reports are compared, and each must equal its own index in all
  // three channels.
  for (int i = 0; i < n; ++i)
    if (table[i].rgbRed != i || table[i].rgbGreen != i || table[i].rgbBlue != i) return false;
  return true;
}

void SetGreyRamp(TBitmap& bmp) {
  TRGBQuad table[256];
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    table[i] = TRGBQuad{v, v, v, 0};
  }
  bmp.SetColorTable(0, 256, table);
}

// A 4-bit platform bitmap has no container format: it is widened to 8 bits
// in place, indices and colours kept, so that its rows can be addressed.
void WidenFourBitBitmap(TBitmap& bmp) {
  const std::int32_t w = bmp.Width(), h = bmp.Height();
  // The rows are copied out first because, after SetPixelFormat, ScanLine addresses the 8-bit
  // rows.
  std::vector<std::uint8_t> old(static_cast<std::size_t>(bmp.RowBytes()) * static_cast<std::size_t>(h));
  for (std::int32_t y = 0; y < h; ++y)
    std::memcpy(old.data() + static_cast<std::size_t>(bmp.RowBytes()) * y, bmp.ScanLine(y),
                static_cast<std::size_t>(bmp.RowBytes()));
  const std::int32_t oldRow = bmp.RowBytes();
  TRGBQuad table[16];
  // The 16-entry table is read before the format change and written back after it, so indices 0 to
  // 15 keep their colours.
  bmp.GetColorTable(0, 16, table);
  bmp.SetPixelFormat(pf8bit);
  bmp.SetColorTable(0, 16, table);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = old.data() + static_cast<std::size_t>(oldRow) * y;
    std::uint8_t* d = bmp.ScanLine(y);
    // Two pixels per byte, the even one in the high nibble: a byte 0xA3 gives pixel 10, then pixel
    // 3.
    for (std::int32_t x = 0; x < w; ++x) d[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
  }
}

}  // namespace

// ---------------------------------------------------------------- creation

TIEBitmap::TIEBitmap() : MinFileSize(InitialMinFileSize()), fFileBuffer(std::make_unique<TIEFileBuffer>()) {}

TIEBitmap::TIEBitmap(std::int32_t ImageWidth, std::int32_t ImageHeight, TIEPixelFormat ImagePixelFormat)
    : TIEBitmap() {
  Allocate(ImageWidth, ImageHeight, ImagePixelFormat);
}

TIEBitmap::TIEBitmap(TIEBitmap* image) : TIEBitmap() { Assign(image); }

std::unique_ptr<TIEBitmap> TIEBitmap::CreateAsAlphaChannel(std::int32_t ImageWidth, std::int32_t ImageHeight,
                                                           TIELocation ImageLocation) {
  auto a = std::make_unique<TIEBitmap>();
  a->fIsAlpha = true;
  // An alpha channel is never a platform bitmap, so ieTBitmap becomes ieMemory. It starts filled
  // with 255, which also marks it Full.
  a->fLocation = ImageLocation == ieTBitmap ? ieMemory : ImageLocation;
  a->Allocate(ImageWidth, ImageHeight, ie8g);
  a->Fill(255);
  return a;
}

TIEBitmap::~TIEBitmap() { FreeImage(true); }

// ---------------------------------------------------------------- geometry

std::int32_t TIEBitmap::Width() {
  // A wrapped bitmap may have been resized or reformatted by its owner, so the fields are
  // refreshed before they are read; the getters below do the same.
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  return fWidth;
}

std::int32_t TIEBitmap::Height() {
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  return fHeight;
}

TIEPixelFormat TIEBitmap::PixelFormat() {
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  return fPixelFormat;
}

std::int32_t TIEBitmap::BitCount() {
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  return fBitCount;
}

std::int32_t TIEBitmap::ChannelCount() {
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  return fChannelCount;
}

std::int32_t TIEBitmap::RowLen() {
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  return fRowLen;
}

bool TIEBitmap::IsEmpty() {
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  // Any zero field counts as empty, including the row length that SetFormatFields sets to 0 when
  // RowLength gives no value.
  return fWidth == 0 || fHeight == 0 || fRowLen == 0 || fBitCount == 0;
}

bool TIEBitmap::SetFormatFields() {
  fBitCount = IEBitsPerPixel(fPixelFormat);
  fChannelCount = IEChannelCount(fPixelFormat);
  // Rows of a platform bitmap have the platform's own padding.
  const auto len = (fLocation == ieTBitmap && fBitmap != nullptr)
                       ? std::optional<std::int32_t>(fBitmap->RowBytes())
                       : RowLength(fWidth, fBitCount, fBitAlignment);
  // When RowLength gives no value, fRowLen becomes 0 and false is returned, so callers stop before
  // using it.
  if (!len) {
    fRowLen = 0;
    return false;
  }
  fRowLen = *len;
  return true;
}

void TIEBitmap::SetBitAlignment(std::int32_t a) {
  // Anything else would give rows shorter than their pixels.
  if (a <= 0 || a % 8 != 0) return;
  fBitAlignment = a;
  // Forces the next Allocate to rebuild even at the same size and format, so the rows take the new
  // padding.
  fFullReallocate = true;
}

// ---------------------------------------------------------------- storage

bool TIEBitmap::Allocate(std::int32_t ImageWidth, std::int32_t ImageHeight, TIEPixelFormat ImagePixelFormat) {
  try {
    return AllocateOrThrow(ImageWidth, ImageHeight, ImagePixelFormat);
  } catch (...) {
    // Refreshing from a platform bitmap can fail too; whatever it was, the
    // container ends up empty and says so.
    FreeImage(true);
    // The next Allocate then rebuilds instead of trusting what is left.
    fFullReallocate = true;
    return false;
  }
}

bool TIEBitmap::AllocateOrThrow(std::int32_t ImageWidth, std::int32_t ImageHeight, TIEPixelFormat ImagePixelFormat) {
  // Same size and format with nothing forcing a rebuild keeps the pixels as they are, so repeated
  // calls cost nothing.
  if (!fFullReallocate && !IsEmpty() && ImageWidth == fWidth && ImageHeight == fHeight &&
      ImagePixelFormat == fPixelFormat)
    return true;
  // A wrapped bitmap is kept for reuse: only the alpha channel, the palette and the mapped file
  // rows go, whereas FreeImage would drop the bitmap pointer too.
  if (fEncapsulatedFromTBitmap) {
    fAlphaChannel.reset();
    fPalette.clear();
    UnMapRows();
  } else {
    FreeImage(true);
  }
  fWidth = ImageWidth;
  fHeight = ImageHeight;
  fPixelFormat = ImagePixelFormat;
  const bool ok = AllocateStorage();
  // On failure the geometry is zeroed, so IsEmpty reports true.
  if (!ok) {
    fWidth = fHeight = fRowLen = fBitCount = fChannelCount = 0;
    Full = false;
  }
  // A failed allocation holds nothing to reuse.
  fFullReallocate = !ok;
  return ok;
}

bool TIEBitmap::AllocateStorage() noexcept {
  // Any exception counts as a failure; the function itself never throws.
  try {
    if (AllocateStorageOrThrow()) return true;
  } catch (...) {
  }
  fPalette.clear();
  // A wrapped platform bitmap stays wrapped: it is its owner's, and the next
  // allocation must reuse it rather than make one of the container's own,
  // which the owner would never see.
  TBitmap* const wrapped = fEncapsulatedFromTBitmap ? fBitmap : nullptr;
  ReleaseStorage();
  if (wrapped != nullptr) {
    fBitmap = wrapped;
    fEncapsulatedFromTBitmap = true;
  }
  return false;
}

bool TIEBitmap::AllocateStorageOrThrow() {
  // ienull and any format after ie32RGB are refused; the comparison depends on their order in
  // TIEPixelFormat.
  if (fWidth <= 0 || fHeight <= 0 || fPixelFormat == ienull || fPixelFormat > ie32RGB) return false;
  // A paletted image starts with 256 black entries.
  if (fPixelFormat == ie8p) fPalette.assign(256, TRGB{0, 0, 0});
  if (fLocation == ieTBitmap) return AllocateInTBitmap();
  if (!SetFormatFields()) return false;
  const auto size = ImageBytes(fRowLen, fHeight);
  if (!size) return false;
  // The byte size overrides the place asked for: with MinFileSize at 33554432, a 36000000-byte
  // image asked for in memory goes to a file, and a smaller one asked for in a file goes to
  // memory. A size equal to MinFileSize stays where it was asked for.
  if (fLocation == ieFile && *size < MinFileSize)
    fLocation = ieMemory;
  else if (fLocation == ieMemory && *size > MinFileSize)
    fLocation = ieFile;
  // Each failure hands over to the next place: file to memory, then one block, then fragments,
  // then a file again only when AllowFileFallback is set.
  if (fLocation == ieFile && !AllocateInFile(*size)) fLocation = ieMemory;
  if (fLocation == ieMemory && !AllocateMemoryBlock(*size) && !AllocateFragments()) {
    if (!IEGlobalSettings().AllowFileFallback) return false;
    fLocation = ieFile;
    if (!AllocateInFile(*size)) return false;
  }
  Full = false;
  return true;
}

bool TIEBitmap::AllocateMemoryBlock(std::int64_t size) {
  // 128 spare bytes: room for the marker byte and the move to a 64-byte boundary.
  const auto total = CheckedAdd<std::int64_t>(size, 128);
  // The total must also fit in size_t, which the allocators take.
  if (!total || static_cast<std::uint64_t>(*total) > SIZE_MAX) return false;
  const auto n = static_cast<std::size_t>(*total);
  std::uint8_t* real = nullptr;
  std::uint8_t marker = 0;
  switch (MemoryAllocator) {
    case iemaVCL: real = IEHeapAlloc(n); break;
    case iemaSystem:
      real = IESystemAlloc(n);
      marker = 1;
      break;
    case iemaAuto:
      if (size < kHeapThreshold) real = IEHeapAlloc(n);
      if (real == nullptr) {
        real = IESystemAlloc(n);
        marker = 1;
      }
      break;
  }
  if (real == nullptr) return false;
  // The first byte records which allocator gave the block, so ReleaseStorage frees it with the
  // matching call.
  real[0] = marker;
  // Pixels start at the first 64-byte boundary after the marker: a block at 0x1000 or at 0x1010
  // gives 0x1040. The offset is at most 64 bytes, which the 128 spare bytes cover.
  const auto aligned = (reinterpret_cast<std::uintptr_t>(real) + 1 + 63) & ~static_cast<std::uintptr_t>(63);
  fRealMemory = TBlock{real, n};
  fMemory = reinterpret_cast<std::uint8_t*>(aligned);
  return true;
}

bool TIEBitmap::AllocateFragments() {
  if (!IEGlobalSettings().AllowFragmentedMemory) return false;
  std::int64_t n = 4;
  for (;;) {
    // Each round splits the rows into about n equal fragments, with n starting at 4 and doubling.
    // Example: 9 rows with n = 4 give 3 rows per fragment and only 3 fragments.
    const std::int64_t rowsPer = (fHeight + n - 1) / n;
    const std::int64_t bytes = rowsPer * fRowLen;  // <= Height * RowLen, which fits
    // After the first round, a split that would make fragments smaller than kMinFragmentBytes ends
    // the search.
    if (bytes < kMinFragmentBytes && n > 4) return false;
    // Only the fragments that hold rows are obtained.
    const std::int64_t count = (fHeight + rowsPer - 1) / rowsPer;
    std::vector<TBlock> blocks;
    for (std::int64_t i = 0; i < count; ++i) {
      std::uint8_t* p = IESystemAlloc(static_cast<std::size_t>(bytes));
      if (p == nullptr) break;
      blocks.push_back(TBlock{p, static_cast<std::size_t>(bytes)});
    }
    // Only a complete set is kept; a partial one is freed and the next round tries smaller
    // fragments.
    if (static_cast<std::int64_t>(blocks.size()) == count) {
      fFragments = std::move(blocks);
      fFragmentsCount = static_cast<std::int32_t>(count);
      fRowsPerFragment = static_cast<std::int32_t>(rowsPer);
      return true;
    }
    for (const TBlock& b : blocks) IESystemFree(b.real, b.size);
    n *= 2;
    // Stops when fragments would hold about one row or fewer.
    if (n >= fHeight) return false;
  }
}

bool TIEBitmap::AllocateInFile(std::int64_t size) { return fFileBuffer->AllocateFile(size, "IMG", true); }

bool TIEBitmap::AllocateInTBitmap() {
  TPixelFormat target;
  // Checked before the platform bitmap is touched, so that a refusal leaves
  // a wrapped bitmap as its owner had it.
  if (!PlatformFormatFor(fPixelFormat, target)) return false;
  if (fPixelFormat == ie16g) fPixelFormat = ie8g;
  // The size is worked out with 32-bit row padding for the target platform format, and a size
  // above the physical memory, when that is known, is refused.
  const auto rowLen = RowLength(fWidth, BitsPerPixelOf(target), 32);
  const auto size = rowLen ? ImageBytes(*rowLen, fHeight) : std::nullopt;
  if (!size) return false;
  const std::uint64_t total = TotalPhysicalMemory();
  if (total != 0 && static_cast<std::uint64_t>(*size) > total) return false;
  // Only a container without a bitmap gets one of its own; a wrapped one is reused.
  if (fBitmap == nullptr) {
    fOwnedBitmap = std::make_unique<TBitmap>();
    fBitmap = fOwnedBitmap.get();
  }
  SetupPlatformBitmap();
  Full = false;
  return true;
}

void TIEBitmap::SetupPlatformBitmap() {
  TPixelFormat target = pfDevice;
  const bool known = PlatformFormatFor(fPixelFormat, target);
  if (fPixelFormat == ie16g) fPixelFormat = ie8g;
  // The bitmap is set to 1x1 before its format changes and only then given the full size; fields,
  // row table and palette come last because they read the final rows.
  fBitmap->SetSize(1, 1);
  fBitmap->SetPixelFormat(pfDevice);
  // An unknown format leaves the device format in place.
  if (known) fBitmap->SetPixelFormat(target);
  fBitmap->SetSize(fWidth, fHeight);
  // The ramp lets UpdateFromTBitmap read the 8-bit data back as ie8g instead of ie8p.
  if (fPixelFormat == ie8g) SetGreyRamp(*fBitmap);
  SetFormatFields();
  BuildRowTable();
  SyncPlatformPalette();
}

void TIEBitmap::BuildRowTable() {
  fRowTable.clear();
  if (fBitmap == nullptr) return;
  fRowTable.resize(static_cast<std::size_t>(fBitmap->Height()));
  for (std::int32_t r = 0; r < fBitmap->Height(); ++r) fRowTable[static_cast<std::size_t>(r)] = fBitmap->ScanLine(r);
  // The recorded generation lets RowAddress and UpdateFromTBitmap tell when the cached pointers
  // are stale.
  fRowTableGeneration = fBitmap->Generation();
}

// Drops the single working row and every pinned row, then releases the file buffer's storage.
void TIEBitmap::UnMapRows() noexcept {
  fWorkingRow = nullptr;
  fPinnedBuffers.clear();
  fPinnedRows.clear();
  fFileBuffer->DeAllocate();
}

void TIEBitmap::ReleaseStorage() noexcept {
  UnMapRows();
  // Freed by the call the marker byte names; memory taken in by EncapsulateMemory leaves
  // fRealMemory empty and is not freed.
  if (fRealMemory.real != nullptr) {
    if (fRealMemory.real[0] == 1)
      IESystemFree(fRealMemory.real, fRealMemory.size);
    else
      IEHeapFree(fRealMemory.real);
  }
  fRealMemory = TBlock{};
  fMemory = nullptr;
  // Only an owned bitmap is destroyed; a wrapped one is simply forgotten.
  fOwnedBitmap.reset();
  fBitmap = nullptr;
  fRowTable.clear();
  for (const TBlock& b : fFragments) IESystemFree(b.real, b.size);
  fFragments.clear();
  fFragmentsCount = 0;
  fRowsPerFragment = 0;
  // Geometry, palette and alpha channel are left for the caller to handle.
  fEncapsulatedFromMemory = false;
  fEncapsulatedFromTBitmap = false;
}

void TIEBitmap::FreeImage(bool freeAlpha) {
  if (freeAlpha) fAlphaChannel.reset();
  fPalette.clear();
  ReleaseStorage();
  fWidth = fHeight = fRowLen = fBitCount = fChannelCount = 0;
  Full = false;
}

// Moves the storage and the image's description across: plain pointers are copied, owners are
// moved, and the file buffers are exchanged so that no mapping is shared.
void TIEBitmap::TakeStorage(TIEBitmap& from) noexcept {
  fWidth = from.fWidth;
  fHeight = from.fHeight;
  fBitCount = from.fBitCount;
  fChannelCount = from.fChannelCount;
  fRowLen = from.fRowLen;
  fPixelFormat = from.fPixelFormat;
  fPalette = std::move(from.fPalette);
  fAlphaChannel = std::move(from.fAlphaChannel);
  fIsAlpha = from.fIsAlpha;
  fMemory = from.fMemory;
  fRealMemory = from.fRealMemory;
  fBitmap = from.fBitmap;
  fOwnedBitmap = std::move(from.fOwnedBitmap);
  fRowTable = std::move(from.fRowTable);
  fRowTableGeneration = from.fRowTableGeneration;
  fFragments = std::move(from.fFragments);
  fFragmentsCount = from.fFragmentsCount;
  fRowsPerFragment = from.fRowsPerFragment;
  fFileBuffer.swap(from.fFileBuffer);
  fWorkingRow = from.fWorkingRow;
  fPinnedBuffers = std::move(from.fPinnedBuffers);
  fPinnedRows = std::move(from.fPinnedRows);
  fLocation = from.fLocation;
  Full = from.Full;
  fEncapsulatedFromTBitmap = from.fEncapsulatedFromTBitmap;
  fEncapsulatedFromMemory = from.fEncapsulatedFromMemory;
  Origin = from.Origin;
  DefaultDitherMethod = from.DefaultDitherMethod;
  fBitAlignment = from.fBitAlignment;
  MemoryAllocator = from.MemoryAllocator;

  // The giver is left with no storage and a fresh file buffer.
  from.fFileBuffer = std::make_unique<TIEFileBuffer>();
  from.fWidth = from.fHeight = from.fRowLen = from.fBitCount = from.fChannelCount = 0;
  from.fPixelFormat = ienull;
  from.fPalette.clear();
  from.fMemory = nullptr;
  from.fRealMemory = TBlock{};
  from.fBitmap = nullptr;
  from.fRowTable.clear();
  from.fFragments.clear();
  from.fFragmentsCount = from.fRowsPerFragment = 0;
  from.fWorkingRow = nullptr;
  from.fPinnedBuffers.clear();
  from.fPinnedRows.clear();
  from.Full = false;
  from.fFullReallocate = true;
  from.fEncapsulatedFromTBitmap = from.fEncapsulatedFromMemory = false;
  from.Origin = ieboBOTTOMLEFT;
}

void TIEBitmap::SwitchTo(TIEBitmap& Target) {
  if (&Target == this) return;
  // The target's own pixels and alpha channel are released before it takes this storage.
  Target.FreeImage(true);
  Target.TakeStorage(*this);
}

void TIEBitmap::EncapsulateMemory(void* mem, std::int32_t bmpWidth, std::int32_t bmpHeight,
                                  TIEPixelFormat bmpPixelFormat, bool DoFreeImage, TIEBitmapOrigin origin) {
  if (DoFreeImage) FreeImage(true);
  // Without DoFreeImage, the palette and alpha channel stay, as ReleaseStorage keeps them.
  ReleaseStorage();
  fWidth = fHeight = fRowLen = fBitCount = fChannelCount = 0;
  // Bad arguments leave an empty container.
  if (mem == nullptr || bmpWidth <= 0 || bmpHeight <= 0 || bmpPixelFormat == ienull || bmpPixelFormat > ie32RGB)
    return;
  fLocation = ieMemory;
  fPixelFormat = bmpPixelFormat;
  fWidth = bmpWidth;
  fHeight = bmpHeight;
  if (!SetFormatFields()) {
    fWidth = fHeight = 0;
    return;
  }
  // Only fMemory is set, not fRealMemory, so ReleaseStorage never frees the caller's memory.
  fMemory = static_cast<std::uint8_t*>(mem);
  fEncapsulatedFromMemory = true;
  Origin = origin;
  // An existing 256-entry palette is kept.
  if (fPixelFormat == ie8p && fPalette.size() != 256) fPalette.assign(256, TRGB{0, 0, 0});
}

// ---------------------------------------------------------------- platform bitmap

void TIEBitmap::EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage) {
  if (DoFreeImage) FreeImage(true);
  if (obj == nullptr) return;
  // Wrapping the same bitmap again at the same size and mapped format changes nothing.
  if (obj == fBitmap && obj->Width() == fWidth && obj->Height() == fHeight) {
    const int bits = obj->BitsPerPixel();
    const TIEPixelFormat mapped = bits == 1 ? ie1g : (bits == 4 || bits == 8) ? ie8p : ie24RGB;
    if (mapped == fPixelFormat) return;
  }
  if (obj != fBitmap) {
    // Whatever held the pixels before goes: palette and alpha channel stay.
    ReleaseStorage();
    fBitmap = obj;
  }
  fLocation = ieTBitmap;
  fEncapsulatedFromTBitmap = true;
  fWidth = -1;  // forces the refresh below to take everything over
  UpdateFromTBitmap();
}

void TIEBitmap::UpdateFromTBitmap() {
  if (fBitmap == nullptr) return;
  if (fBitmap->PixelFormat() == pf4bit) WidenFourBitBitmap(*fBitmap);
  TIEPixelFormat pf = ie24RGB;
  switch (fBitmap->BitsPerPixel()) {
    case 1: pf = ie1g; break;
    // 8-bit data counts as grey for an alpha channel or an identity ramp; depths other than 1, 8
    // and 32 are taken as ie24RGB.
    case 8: pf = (fIsAlpha || IsGreyRamp(*fBitmap)) ? ie8g : ie8p; break;
    case 32: pf = ie32RGB; break;
    default: pf = ie24RGB; break;
  }
  if (fBitmap->Width() != fWidth || fBitmap->Height() != fHeight || pf != fPixelFormat) {
    fWidth = fBitmap->Width();
    fHeight = fBitmap->Height();
    fPixelFormat = pf;
    SetFormatFields();
    // An alpha channel of another size is reallocated at the new size, and its old values are not
    // carried over.
    if (fAlphaChannel && (fAlphaChannel->fWidth != fWidth || fAlphaChannel->fHeight != fHeight))
      fAlphaChannel->Allocate(fWidth, fHeight, ie8g);
    BuildRowTable();
  }
  // The table is also rebuilt when the owner changed the bitmap without changing its size or
  // format, which shows as a new generation or a moved first row.
  if (fBitmap->Generation() != fRowTableGeneration ||
      (fHeight > 0 && !fRowTable.empty() && fBitmap->ScanLine(0) != fRowTable[0])) {
    SetFormatFields();
    BuildRowTable();
  }
  if (fPixelFormat == ie8p) {
    TRGBQuad table[256];
    const int n = fBitmap->GetColorTable(0, 256, table);
    if (fPalette.size() < 256) fPalette.resize(256, TRGB{0, 0, 0});
    // Entries past the n that the bitmap reports keep their previous values.
    for (int i = 0; i < n; ++i) fPalette[static_cast<std::size_t>(i)] = TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed};
  }
}

void TIEBitmap::SyncPlatformPalette() {
  // Only a platform bitmap with a palette is updated, with at most 256 entries written.
  if (fLocation != ieTBitmap || fBitmap == nullptr || fPalette.empty()) return;
  TRGBQuad table[256];
  const int n = static_cast<int>(std::min<std::size_t>(fPalette.size(), 256));
  for (int i = 0; i < n; ++i) {
    const TRGB c = fPalette[static_cast<std::size_t>(i)];
    table[i] = TRGBQuad{c.b, c.g, c.r, 0};
  }
  fBitmap->SetColorTable(0, n, table);
}

TBitmap* TIEBitmap::VclBitmap() {
  // The pixels move into a platform bitmap first; an empty image gets an empty owned bitmap.
  if (!SetLocation(ieTBitmap)) return nullptr;
  if (fBitmap == nullptr) {
    fOwnedBitmap = std::make_unique<TBitmap>();
    fBitmap = fOwnedBitmap.get();
    BuildRowTable();
  }
  return fBitmap;
}

void TIEBitmap::CopyFromTBitmap(TBitmap* Source) {
  if (Source == nullptr) return;
  // The wrapped bitmap itself needs only a refresh.
  if (Source == fBitmap) {
    UpdateFromTBitmap();
    return;
  }
  // The temporary wrapper reads Source without owning it: wrapping leaves fOwnedBitmap empty, so
  // the wrapper's release only forgets the pointer.
  TIEBitmap wrapper;
  wrapper.EncapsulateTBitmap(Source, true);
  AssignFrom(wrapper, false);
}

// ---------------------------------------------------------------- moving storage

// Copies every row of Source (already sized like this container) into this
// one, converting when the two formats differ.
void TIEBitmap::CopyRowsFrom(TIEBitmap& Source) {
  // Copies the overlap of the two sizes: the shorter height, and the shorter row or width.
  const std::int32_t rows = std::min(fHeight, Source.fHeight);
  if (Source.fPixelFormat == fPixelFormat) {
    const auto n = static_cast<std::size_t>(std::min(fRowLen, Source.fRowLen));
    for (std::int32_t r = 0; r < rows; ++r) {
      std::uint8_t* d = GetScanLine(r);
      std::memcpy(d, Source.GetScanLine(r), n);
    }
    return;
  }
  const std::int32_t w = std::min(fWidth, Source.fWidth);
  std::vector<TRGB> rgb(static_cast<std::size_t>(std::max(w, 1)));
  for (std::int32_t r = 0; r < rows; ++r) {
    // Conversion goes through one 24-bit row: Source's pixels, with its palette, to RGB, then RGB
    // to this format.
    RowTo24RGB(Source.fPixelFormat, Source.GetScanLine(r), w, Source.PaletteBuffer(), Source.PaletteLength(),
               rgb.data());
    RowFrom24RGB(fPixelFormat, rgb.data(), w, GetScanLine(r));
  }
}

bool TIEBitmap::SetLocation(TIELocation L) {
  // Anything after ieTBitmap is refused, by the enum's order.
  if (L > ieTBitmap) return false;
  if (L == fLocation) return true;
  if (fLocation == ieTBitmap) UpdateFromTBitmap();
  if (fWidth <= 0 || fHeight <= 0) {
    // Nothing to move; a platform bitmap stays with its owner or goes.
    if (fBitmap != nullptr) ReleaseStorage();
    fLocation = L;
    return true;
  }
  const TIELocation old = fLocation;
  TIEBitmap tmp;
  // The pixels move to tmp so that Allocate starts from nothing; tmp holds them until they are
  // copied, and any failure hands them back with the old location.
  SwitchTo(tmp);
  fLocation = L;
  if (!Allocate(tmp.fWidth, tmp.fHeight, tmp.fPixelFormat)) {
    fLocation = old;
    tmp.SwitchTo(*this);
    return false;
  }
  if (fLocation == tmp.fLocation) {
    // The allocation settled where the pixels already were.
    tmp.SwitchTo(*this);
    fFullReallocate = true;
    return true;
  }
  try {
    TAccessGuard readOnly(tmp, iedRead);
    TAccessGuard writeOnly(*this, iedWrite);
    CopyRowsFrom(tmp);
  } catch (...) {
    // An exception while copying restores the old storage and then propagates.
    fLocation = old;
    tmp.SwitchTo(*this);
    throw;
  }
  // The palette is copied entry by entry into one at least as long, so any extra entries of the
  // new storage keep their values.
  if (!tmp.fPalette.empty()) {
    if (fPalette.size() < tmp.fPalette.size()) fPalette.resize(tmp.fPalette.size(), TRGB{0, 0, 0});
    std::copy(tmp.fPalette.begin(), tmp.fPalette.end(), fPalette.begin());
  }
  SyncPlatformPalette();
  fAlphaChannel = std::move(tmp.fAlphaChannel);
  fIsAlpha = tmp.fIsAlpha;
  Full = tmp.Full;
  fFullReallocate = true;
  return true;
}

void TIEBitmap::ResizeKeeping(std::int32_t w, std::int32_t h) {
  // Only a non-empty image is resized, and the overlap of the old and new sizes is kept.
  if (w == Width() && h == Height()) return;
  if (w <= 0 || h <= 0 || IsEmpty()) return;
  // The alpha channel is resized first, so both end at the new size.
  if (fAlphaChannel) fAlphaChannel->ResizeKeeping(w, h);
  if (fLocation == ieTBitmap && fBitmap != nullptr) {
    try {
      // A platform bitmap is resized in place; if that throws, the image is left as it was.
      fBitmap->SetSize(w, h);
    } catch (...) {
      return;
    }
    UpdateFromTBitmap();
    return;
  }
  TIEBitmap tmp;
  SwitchTo(tmp);
  // On failure the old storage comes back and the size is unchanged.
  if (!Allocate(w, h, tmp.fPixelFormat)) {
    tmp.SwitchTo(*this);
    return;
  }
  {
    TAccessGuard readOnly(tmp, iedRead);
    CopyRowsFrom(tmp);
  }
  if (!tmp.fPalette.empty()) fPalette = tmp.fPalette;
  fAlphaChannel = std::move(tmp.fAlphaChannel);
  fIsAlpha = tmp.fIsAlpha;
}

void TIEBitmap::SetWidth(std::int32_t w) { ResizeKeeping(w, Height()); }

void TIEBitmap::SetHeight(std::int32_t h) { ResizeKeeping(Width(), h); }

bool TIEBitmap::SetPixelFormat(TIEPixelFormat pf) {
  if (pf > ie32RGB) return false;
  // PixelFormat() refreshes a wrapped bitmap first, so the comparison uses its current format.
  if (pf == PixelFormat()) return true;
  if (IsEmpty()) {
    // An empty image only records the format for a later allocation.
    fPixelFormat = pf;
    return true;
  }
  if (pf == ienull) {
    FreeImage(true);
    fPixelFormat = ienull;
    return true;
  }
  TIEBitmap tmp;
  // A wrapped platform bitmap is its owner's: its pixels are copied aside
  // and converted back into it. Handed to tmp with the storage, it would be
  // let go, and the image converted into a bitmap the owner never sees.
  const bool wrapped = fEncapsulatedFromTBitmap;
  if (wrapped) {
    // AssignFrom copies the pixels and alpha channel into tmp, while this container keeps holding
    // the owner's bitmap.
    tmp.AssignFrom(*this, false);
    if (tmp.IsEmpty()) return false;
  } else {
    SwitchTo(tmp);
  }
  // For a wrapped bitmap, Allocate reuses it; on failure the copy is assigned back into it.
  if (!Allocate(tmp.fWidth, tmp.fHeight, pf)) {
    if (wrapped)
      AssignFrom(tmp, false);
    else
      tmp.SwitchTo(*this);
    return false;
  }
  // The new palette is filled and pushed to a platform bitmap before the rows are converted into
  // it.
  if (fPixelFormat == ie8p) FillCubePalette(fPalette.data());
  SyncPlatformPalette();
  {
    TAccessGuard readOnly(tmp, iedRead);
    TAccessGuard writeOnly(*this, iedWrite);
    CopyRowsFrom(tmp);
  }
  fAlphaChannel = std::move(tmp.fAlphaChannel);
  // AssignFrom never copies fIsAlpha into tmp, so a wrapped container keeps its own flag.
  if (!wrapped) fIsAlpha = tmp.fIsAlpha;
  return true;
}

// ---------------------------------------------------------------- rows

std::uint8_t* TIEBitmap::ScanLineElsewhere(std::int32_t Row) {
  // Top-left images flip the index: with height 100, row 0 becomes stored row 99.
  if (Origin == ieboTOPLEFT) Row = fHeight - 1 - Row;
  if (fLocation == ieFile && fFileBuffer->IsAllocated()) {
    // Only one row is mapped this way at a time: the previous mapping is released, so a pointer
    // from an earlier call must not be used after the next call.
    if (fWorkingRow != nullptr) {
      std::uint8_t* old = fWorkingRow;
      fWorkingRow = nullptr;
      fFileBuffer->UnMap(old);
    }
    // Maps exactly one row, at offset Row * fRowLen, with the current Access.
    fWorkingRow = fFileBuffer->Map(static_cast<std::int64_t>(Row) * fRowLen, fRowLen, Access);
    return fWorkingRow;
  }
  return RowAddress(Row);
}

std::uint8_t* TIEBitmap::RowAddress(std::int32_t Row) {
  // A single block holds the rows bottom-up: with height 100, row 0 is at offset 99 * fRowLen.
  if (fMemory != nullptr) return fMemory + static_cast<std::int64_t>(fRowLen) * (fHeight - 1 - Row);
  // Fragments hold the rows top-down: with 3 rows per fragment, row 7 is row 1 of fragment 2.
  if (fFragmentsCount > 0)
    return fFragments[static_cast<std::size_t>(Row / fRowsPerFragment)].real +
           static_cast<std::int64_t>(Row % fRowsPerFragment) * fRowLen;
  if (fLocation == ieTBitmap && fBitmap != nullptr) {
    // The owner may have resized or reformatted its bitmap since the table
    // was built: refresh rather than hand out a stale address.
    if (fBitmap->Generation() != fRowTableGeneration) UpdateFromTBitmap();
    return fRowTable[static_cast<std::size_t>(Row)];
  }
  return nullptr;
}

// Each call maps its own buffer, which stays valid until FreeRow is called for that row.
std::uint8_t* TIEBitmap::GetRow(std::int32_t Row) {
  if (fLocation == ieFile && fFileBuffer->IsAllocated()) {
    std::uint8_t* buf = fFileBuffer->Map(static_cast<std::int64_t>(Row) * fRowLen, fRowLen, Access);
    fPinnedBuffers.push_back(buf);
    fPinnedRows.push_back(Row);
    return buf;
  }
  return RowAddress(Row);
}

void TIEBitmap::FreeRow(std::int32_t Row) {
  if (fLocation != ieFile) return;
  // Releases only the earliest pin of Row, so a row fetched twice needs two FreeRow calls; outside
  // a file, rows are not pinned and this does nothing.
  for (std::size_t i = 0; i < fPinnedRows.size(); ++i) {
    if (fPinnedRows[i] != Row) continue;
    std::uint8_t* buf = fPinnedBuffers[i];
    fPinnedRows.erase(fPinnedRows.begin() + static_cast<std::ptrdiff_t>(i));
    fPinnedBuffers.erase(fPinnedBuffers.begin() + static_cast<std::ptrdiff_t>(i));
    fFileBuffer->UnMap(buf);
    return;
  }
}

// ---------------------------------------------------------------- palette

TRGB TIEBitmap::GetPalette(std::int32_t index) {
  // Out-of-range or palette-less lookups give black.
  if (index < 0 || static_cast<std::size_t>(index) >= fPalette.size()) return TRGB{0, 0, 0};
  return fPalette[static_cast<std::size_t>(index)];
}

void TIEBitmap::SetPalette(std::int32_t index, TRGB Value) {
  // Out-of-range writes are ignored; a platform bitmap gets the change at once.
  if (index < 0 || static_cast<std::size_t>(index) >= fPalette.size()) return;
  fPalette[static_cast<std::size_t>(index)] = Value;
  SyncPlatformPalette();
}

void TIEBitmap::CopyPaletteTo(TIEBaseBitmap* Dest) {
  auto* d = dynamic_cast<TIEBitmap*>(Dest);
  if (d == nullptr || d == this) return;
  // The destination's palette is cleared and PaletteUsed set to 256 even when this image has no
  // palette to give.
  if (!d->fPalette.empty()) {
    d->fPalette.clear();
    d->PaletteUsed = 256;
  }
  if (fPalette.empty()) return;
  d->fPalette = fPalette;
  d->PaletteUsed = PaletteUsed;
  d->SyncPlatformPalette();
}

// ---------------------------------------------------------------- alpha

TIEBitmap* TIEBitmap::AlphaChannel() {
  if (fIsAlpha) return nullptr;
  // Made on first request at the current size and location and fully opaque; an alpha channel
  // never gets one of its own.
  if (!fAlphaChannel) fAlphaChannel = CreateAsAlphaChannel(Width(), Height(), fLocation);
  return fAlphaChannel.get();
}

void TIEBitmap::SetAlphaChannel(std::unique_ptr<TIEBitmap> value) {
  if (fIsAlpha || value.get() == this) return;
  if (value) {
    value->fAlphaChannel.reset();  // an alpha channel has none of its own
    value->fIsAlpha = true;
  }
  // Passing null removes the alpha channel.
  fAlphaChannel = std::move(value);
}

void TIEBitmap::RemoveAlphaChannel(bool Merge, TColor BackgroundColor) {
  if (fIsAlpha || !fAlphaChannel) return;
  // Merging applies only to ie24RGB; for any other format the alpha channel is dropped without
  // merging.
  if (Merge && PixelFormat() == ie24RGB) {
    TIEBitmap& a = *fAlphaChannel;
    const TIEPixelFormat apf = a.PixelFormat();
    const std::int32_t w = std::min(fWidth, a.Width());
    const std::int32_t h = std::min(fHeight, a.Height());
    // Kept in blue, green, red order to match the byte order the loop below writes.
    const int bg[3] = {GetBValue(BackgroundColor), GetGValue(BackgroundColor), GetRValue(BackgroundColor)};
    TAccessGuard readOnly(a, iedRead);
    for (std::int32_t y = 0; y < h; ++y) {
      std::uint8_t* row = GetScanLine(y);
      const std::uint8_t* arow = a.GetScanLine(y);
      for (std::int32_t x = 0; x < w; ++x) {
        const int alpha = AlphaAt(apf, arow, x);
        // Each channel moves from the background toward the pixel by alpha/256. Pixel 200,
        // background 0, alpha 128 gives 100; pixel 0, background 255, alpha 255 gives 255 +
        // floor(-65025 / 256) = 0.
        std::uint8_t* p = row + 3 * static_cast<std::int64_t>(x);
        // Arithmetic shift is floor division by 256, also for negatives.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(bg[c] + (((p[c] - bg[c]) * alpha) >> 8));
      }
    }
  }
  fAlphaChannel.reset();
}

void TIEBitmap::CopyFromTIEMask(const TIEMask* Source) {
  // No mask means fully opaque.
  if (Source == nullptr) {
    Fill(255);
    return;
  }
  TIEPixelFormat pf;
  if (Source->BitsPerPixel() == 1)
    pf = ie1g;
  else if (Source->BitsPerPixel() == 8)
    pf = ie8g;
  else
    return;
  // Only 1- and 8-bit masks are copied, each row up to the shorter of the two row lengths.
  if (!Allocate(Source->Width(), Source->Height(), pf)) return;
  const auto n = static_cast<std::size_t>(std::min(fRowLen, Source->Rowlen()));
  TAccessGuard writeOnly(*this, iedWrite);
  for (std::int32_t r = 0; r < fHeight; ++r) std::memcpy(GetScanLine(r), Source->GetScanLine(r), n);
  Full = Source->Full;
}

void TIEBitmap::CopyToTIEMask(TIEMask* Dest) {
  if (Dest == nullptr) return;
  const TIEPixelFormat pf = PixelFormat();
  // Colour images are turned to grey row by row; other formats leave Dest untouched.
  if (pf != ie1g && pf != ie8g && pf != ie24RGB) return;
  Dest->AllocateBits(fWidth, fHeight, pf == ie1g ? 1 : 8);
  TAccessGuard readOnly(*this, iedRead);
  for (std::int32_t r = 0; r < fHeight; ++r) {
    const std::uint8_t* s = GetScanLine(r);
    std::uint8_t* d = Dest->GetScanLine(r);
    if (pf == ie24RGB) {
      RowFrom24RGB(ie8g, reinterpret_cast<const TRGB*>(s), fWidth, d);
    } else {
      std::memcpy(d, s, static_cast<std::size_t>(std::min(fRowLen, Dest->Rowlen())));
    }
  }
  // For colour images Full is recomputed from the converted mask; otherwise it is copied.
  if (pf == ie24RGB)
    Dest->SyncFull();
  else
    Dest->Full = Full;
  Dest->SyncRect();
}

std::uint8_t TIEBitmap::GetAlpha(std::int32_t x, std::int32_t y) {
  // Reading creates the alpha channel when there is none, so this call can allocate; an alpha
  // channel itself reports 255.
  TIEBitmap* a = AlphaChannel();
  if (a == nullptr) return 255;
  return static_cast<std::uint8_t>(AlphaAt(a->PixelFormat(), a->GetScanLine(y), x));
}

void TIEBitmap::SetAlpha(std::int32_t x, std::int32_t y, std::uint8_t Value) {
  TIEBitmap* a = AlphaChannel();
  if (a == nullptr) return;
  if (a->PixelFormat() == ie1g)
    a->SetPixels_ie1g(x, y, Value != 0);
  else
    a->SetPixels_ie8(x, y, Value);
  // Full is only ever cleared here, never set back to true.
  if (Value != 255) a->Full = false;
}

// ---------------------------------------------------------------- copying

void TIEBitmap::Assign(TIEBaseBitmap* Source) {
  auto* s = dynamic_cast<TIEBitmap*>(Source);
  if (s == nullptr || s == this) return;
  AssignFrom(*s, false);
}

void TIEBitmap::AssignImage(TIEBitmap* Source) {
  if (Source == nullptr || Source == this) return;
  // Copies pixels and palette only, with no alpha channel, bit alignment or dither method, and
  // Full starting false; an empty source is ignored.
  AssignFrom(*Source, true);
}

void TIEBitmap::AssignFrom(TIEBitmap& SourceRef, bool image) {
  if (image && SourceRef.IsEmpty()) return;
  // Our own alpha channel as the source must outlive the release below.
  std::unique_ptr<TIEBitmap> keep;
  if (!image && &SourceRef == fAlphaChannel.get()) keep = std::move(fAlphaChannel);
  TIEBitmap& Source = SourceRef;
  // A wrapped source is refreshed so that its size and rows are current.
  Source.UpdateFromTBitmap();

  fFullReallocate = true;
  TPixelFormat platformFormat;
  // A platform-bitmap target keeps its bitmap when that can hold the source's format; otherwise
  // the copy goes to memory or a file.
  const bool toPlatform = fLocation == ieTBitmap && PlatformFormatFor(Source.fPixelFormat, platformFormat);
  if (toPlatform) {
    // An empty source leaves this container unchanged here.
    if (Source.IsEmpty()) return;
    UnMapRows();
    fWidth = Source.fWidth;
    fHeight = Source.fHeight;
    fPixelFormat = Source.fPixelFormat;
    if (!image) fBitAlignment = Source.fBitAlignment;
    Full = image ? false : Source.Full;
    try {
      if (fBitmap == nullptr) {
        fOwnedBitmap = std::make_unique<TBitmap>();
        fBitmap = fOwnedBitmap.get();
      }
      SetupPlatformBitmap();
    } catch (...) {
      // The platform refused the size: nothing to copy into.
      FreeImage(!image);
      return;
    }
  } else {
    // A format the platform cannot hold is kept in memory (or a file) instead.
    if (fLocation == ieTBitmap) fLocation = ieMemory;
    // For an image-only copy, FreeImage keeps the alpha channel.
    FreeImage(!image);
    fWidth = Source.fWidth;
    fHeight = Source.fHeight;
    fPixelFormat = Source.fPixelFormat;
    if (!image) fBitAlignment = Source.fBitAlignment;
    if (!AllocateStorage()) {
      // Never copy into storage that was not obtained.
      fWidth = fHeight = fRowLen = fBitCount = fChannelCount = 0;
      Full = false;
      return;
    }
    Full = image ? false : Source.Full;
  }

  {
    TAccessGuard readOnly(Source, iedRead);
    TAccessGuard writeOnly(*this, iedWrite);
    // File to file with the same row layout: the mapped rows of both are forgotten and the bytes
    // are copied in one block.
    if (fLocation == ieFile && Source.fLocation == ieFile && fRowLen == Source.fRowLen &&
        Origin == Source.Origin) {
      Source.fWorkingRow = nullptr;
      Source.fPinnedBuffers.clear();
      Source.fPinnedRows.clear();
      fWorkingRow = nullptr;
      fPinnedBuffers.clear();
      fPinnedRows.clear();
      Source.fFileBuffer->CopyTo(*fFileBuffer, 0, static_cast<std::int64_t>(fRowLen) * fHeight);
    } else {
      CopyRowsFrom(Source);
    }
  }

  // The source's alpha channel is copied into ours, or into a new one kept in memory when this is
  // a platform bitmap; a source without one removes ours without merging.
  if (!fIsAlpha && !image) {
    if (Source.fAlphaChannel) {
      if (!fAlphaChannel) {
        fAlphaChannel = std::make_unique<TIEBitmap>();
        fAlphaChannel->fIsAlpha = true;
        fAlphaChannel->fLocation = fLocation == ieTBitmap ? ieMemory : fLocation;
      }
      fAlphaChannel->AssignFrom(*Source.fAlphaChannel, false);
    } else {
      RemoveAlphaChannel(false, clWhite);
    }
  }
  Source.CopyPaletteTo(this);
  if (!image) DefaultDitherMethod = Source.DefaultDitherMethod;
}

void TIEBitmap::Fill(double Value) {
  if (IsEmpty()) return;
  TAccessGuard writeOnly(*this, iedWrite);
  // Truncated to an integer; NaN and values beyond 64 bits count as 0.
  const std::int64_t v =
      (std::isfinite(Value) && std::fabs(Value) < 9.0e18) ? static_cast<std::int64_t>(Value) : 0;
  // One row is built and then copied to every row, padding included.
  std::vector<std::uint8_t> pattern(static_cast<std::size_t>(fRowLen));
  switch (fPixelFormat) {
    case ie1g:
      // For 1-bit images, any nonzero value sets every bit.
      std::fill(pattern.begin(), pattern.end(), v != 0 ? 255 : 0);
      Full = v != 0;
      break;
    case ie8p:
    case ie8g:
      // Example: Fill(300) on ie8g writes 300 & 0xFF = 44 and leaves Full false.
      std::fill(pattern.begin(), pattern.end(), static_cast<std::uint8_t>(v & 0xFF));
      Full = (v == 255);
      break;
    case ie16g: {
      const auto w = static_cast<std::uint16_t>(v & 0xFFFF);
      for (std::int32_t x = 0; x < fWidth; ++x) std::memcpy(pattern.data() + 2 * static_cast<std::size_t>(x), &w, 2);
      Full = (v == 65535);
      break;
    }
    case ie32f: {
      // ie32f takes the value as a float, not truncated, and is Full only at 1.0.
      const auto f = static_cast<float>(Value);
      for (std::int32_t x = 0; x < fWidth; ++x) std::memcpy(pattern.data() + 4 * static_cast<std::size_t>(x), &f, 4);
      Full = (Value == 1.0);
      break;
    }
    default: {
      // Every colour format: the value is a TColor.
      const TRGB c = TColor2TRGB(static_cast<TColor>(v & 0xFFFFFF));
      std::vector<TRGB> rgb(static_cast<std::size_t>(fWidth), c);
      RowFrom24RGB(fPixelFormat, rgb.data(), fWidth, pattern.data());
      // Among the colour formats, only ie24RGB filled with white counts as Full.
      Full = fPixelFormat == ie24RGB && (v & 0xFFFFFF) == 0xFFFFFF;
      break;
    }
  }
  for (std::int32_t r = 0; r < fHeight; ++r) std::memcpy(GetScanLine(r), pattern.data(), pattern.size());
}

void TIEBitmap::InvertBits() {
  if (IsEmpty()) return;
  for (std::int32_t r = 0; r < fHeight; ++r) {
    std::uint8_t* row = GetScanLine(r);
    // Padding bytes are inverted too, and Full is cleared without checking the result.
    for (std::int32_t i = 0; i < fRowLen; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
  }
  Full = false;
}

}  // namespace ie
