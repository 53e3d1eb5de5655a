// The image container: one raster image with its geometry, pixel format,
// rows, optional palette and optional alpha channel. The pixels live in
// process memory, in a temporary file or in a platform bitmap; callers
// address rows the same way in all three (row 0 is the top row).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/iefilebuffer.h"
#include "image/iesettings.h"
#include "image/ietypes.h"

namespace ie {

class TBitmap;
class TIEMask;

// The alpha of pixel x in a row of an alpha channel of format pf: 1-bit
// channels are 0 or 255, 8-bit ones as stored, any other format opaque.
inline std::uint8_t AlphaAt(TIEPixelFormat pf, const std::uint8_t* row, std::int32_t x) {
  switch (pf) {
    case ie1g: return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    case ie8g:
    case ie8p: return row[x];
    default: return 255;
  }
}

class TIEBaseBitmap {
 public:
  virtual ~TIEBaseBitmap() = default;
  TIEBaseBitmap() = default;
  TIEBaseBitmap(const TIEBaseBitmap&) = delete;
  TIEBaseBitmap& operator=(const TIEBaseBitmap&) = delete;

  virtual std::uint8_t* GetScanLine(std::int32_t Row) = 0;
  virtual std::int32_t BitCount() = 0;
  virtual std::int32_t Height() = 0;
  virtual std::int32_t Width() = 0;
  virtual TIEPixelFormat PixelFormat() = 0;
  virtual std::int32_t RowLen() = 0;
  virtual TRGB* PaletteBuffer() = 0;
  virtual TRGB GetPalette(std::int32_t index) = 0;
  virtual void SetPalette(std::int32_t index, TRGB Value) = 0;
  virtual std::int32_t PaletteLength() = 0;
  virtual bool Allocate(std::int32_t ImageWidth, std::int32_t ImageHeight,
                        TIEPixelFormat ImagePixelFormat) = 0;
  virtual void Assign(TIEBaseBitmap* Source) = 0;
  virtual void CopyPaletteTo(TIEBaseBitmap* Dest) = 0;

  TIEDataAccess Access = iedRead | iedWrite;
};

class TIEBitmap final : public TIEBaseBitmap {
 public:
  // An empty container: no storage, Location ieFile until the first Allocate.
  TIEBitmap();
  // An empty container, then Allocate; check IsEmpty() for the outcome.
  TIEBitmap(std::int32_t ImageWidth, std::int32_t ImageHeight, TIEPixelFormat ImagePixelFormat);
  // An empty container, then Assign(image).
  explicit TIEBitmap(TIEBitmap* image);
  // A fully opaque ie8g channel (Full true); ieTBitmap becomes ieMemory.
  static std::unique_ptr<TIEBitmap> CreateAsAlphaChannel(std::int32_t ImageWidth,
                                                         std::int32_t ImageHeight,
                                                         TIELocation ImageLocation);
  ~TIEBitmap() override;

  // --- Geometry. In ieTBitmap every read first runs UpdateFromTBitmap.
  std::int32_t Width() override;
  std::int32_t Height() override;
  TIEPixelFormat PixelFormat() override;
  std::int32_t BitCount() override;
  std::int32_t ChannelCount();
  std::int32_t RowLen() override;
  bool IsEmpty();
  // Resize keeping the common top-left part (and the alpha channel's). A
  // size of 0 or less, or one that cannot be stored, leaves the image as it is.
  void SetWidth(std::int32_t w);
  void SetHeight(std::int32_t h);
  // Converts the pixels to another format (see pixel_convert.h for the
  // rules); on an empty container it only records the format. False when the
  // converted image cannot be stored; the image is then unchanged.
  bool SetPixelFormat(TIEPixelFormat pf);

  // --- Storage.
  // Storage for an image of that size and format; contents undefined. Never
  // throws; false (Width and Height 0) when the image cannot be stored.
  bool Allocate(std::int32_t ImageWidth, std::int32_t ImageHeight,
                TIEPixelFormat ImagePixelFormat) override;
  void FreeImage(bool freeAlpha = true);
  TIELocation Location() const { return fLocation; }
  // Moves the pixels (with palette and alpha channel) to another location.
  // False when the new location cannot hold them; the image then stays.
  bool SetLocation(TIELocation L);
  // Wraps a platform bitmap that stays its owner's.
  void EncapsulateTBitmap(TBitmap* obj, bool DoFreeImage);
  // Wraps a pixel block that stays its owner's; Origin tells its row order.
  void EncapsulateMemory(void* mem, std::int32_t bmpWidth, std::int32_t bmpHeight,
                         TIEPixelFormat bmpPixelFormat, bool DoFreeImage, TIEBitmapOrigin origin);
  // Hands the whole storage (pixels, palette, alpha channel) to Target.
  void SwitchTo(TIEBitmap& Target);
  // Moves the pixels to ieTBitmap and returns the platform bitmap (none when
  // the move fails).
  TBitmap* VclBitmap();
  // Takes size and format over from the wrapped platform bitmap.
  void UpdateFromTBitmap();
  bool EncapsulatedFromTBitmap() const { return fEncapsulatedFromTBitmap; }
  bool EncapsulatedFromMemory() const { return fEncapsulatedFromMemory; }
  std::int32_t BitAlignment() const { return fBitAlignment; }
  // A positive multiple of 8 (other values are ignored); applies from the
  // next allocation.
  void SetBitAlignment(std::int32_t a);
  std::int32_t FragmentsCount() const { return fFragmentsCount; }
  bool IsAlphaChannel() const { return fIsAlpha; }
  // The file store of the ieFile location.
  TIEFileBuffer& FileBuffer() { return *fFileBuffer; }
  const TIEFileBuffer& FileBuffer() const { return *fFileBuffer; }

  // --- Rows. Row 0 is the top row; callers keep 0 <= Row < Height.
  // In ieFile the address is valid until the next GetScanLine.
  std::uint8_t* GetScanLine(std::int32_t Row) override {
    if (fMemory != nullptr) {
      if (Origin == ieboTOPLEFT) Row = fHeight - 1 - Row;
      return fMemory + static_cast<std::int64_t>(fRowLen) * (fHeight - 1 - Row);
    }
    return ScanLineElsewhere(Row);
  }
  // Like GetScanLine without the Origin rule; in ieFile the row stays valid
  // until FreeRow(Row), several at once.
  std::uint8_t* GetRow(std::int32_t Row);
  void FreeRow(std::int32_t Row);

  // --- Palette. Indices outside 0 .. PaletteLength-1 are ignored.
  TRGB* PaletteBuffer() override { return fPalette.empty() ? nullptr : fPalette.data(); }
  std::int32_t PaletteLength() override { return static_cast<std::int32_t>(fPalette.size()); }
  TRGB GetPalette(std::int32_t index) override;
  void SetPalette(std::int32_t index, TRGB Value) override;
  void CopyPaletteTo(TIEBaseBitmap* Dest) override;
  // Writes the palette into the platform bitmap's colour table (ieTBitmap).
  void SyncPlatformPalette();

  // --- Alpha channel.
  bool HasAlphaChannel() const { return fAlphaChannel != nullptr; }
  // Creates a fully opaque channel when there is none; none on an alpha
  // channel itself.
  TIEBitmap* AlphaChannel();
  // Takes ownership of value as the alpha channel (none removes it).
  void SetAlphaChannel(std::unique_ptr<TIEBitmap> value);
  void RemoveAlphaChannel(bool Merge, TColor BackgroundColor = clWhite);
  void CopyFromTIEMask(const TIEMask* Source);
  void CopyToTIEMask(TIEMask* Dest);
  std::uint8_t GetAlpha(std::int32_t x, std::int32_t y);
  void SetAlpha(std::int32_t x, std::int32_t y, std::uint8_t Value);

  // --- Copying and filling.
  void Assign(TIEBaseBitmap* Source) override;
  // Copies the pixels of a platform bitmap.
  void Assign(TBitmap* Source) { CopyFromTBitmap(Source); }
  void CopyFromTBitmap(TBitmap* Source);
  void AssignImage(TIEBitmap* Source);
  void Fill(double Value);
  // Inverts every bit of every row, padding included (1-bit images stored
  // with the opposite meaning of a set bit).
  void InvertBits();

  // --- One pixel. No coordinate checks.
  bool GetPixels_ie1g(std::int32_t x, std::int32_t y) {
    return (GetScanLine(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
  }
  void SetPixels_ie1g(std::int32_t x, std::int32_t y, bool v) {
    std::uint8_t& b = GetScanLine(y)[x >> 3];
    const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
    b = v ? (b | m) : (b & ~m);
    if (!v) Full = false;
  }
  std::uint8_t GetPixels_ie8(std::int32_t x, std::int32_t y) { return GetScanLine(y)[x]; }
  void SetPixels_ie8(std::int32_t x, std::int32_t y, std::uint8_t v) {
    GetScanLine(y)[x] = v;
    if (v != 255) Full = false;
  }
  std::uint16_t GetPixels_ie16g(std::int32_t x, std::int32_t y) { return Get<std::uint16_t>(x, y); }
  void SetPixels_ie16g(std::int32_t x, std::int32_t y, std::uint16_t v) {
    Set(x, y, v);
    if (v != 65535) Full = false;
  }
  TRGB GetPixels_ie24RGB(std::int32_t x, std::int32_t y) { return Get<TRGB>(x, y); }
  void SetPixels_ie24RGB(std::int32_t x, std::int32_t y, TRGB v) { Set(x, y, v); }
  TRGB* GetPPixels_ie24RGB(std::int32_t x, std::int32_t y) {
    return reinterpret_cast<TRGB*>(GetScanLine(y) + 3 * static_cast<std::int64_t>(x));
  }
  TRGBA GetPixels_ie32RGB(std::int32_t x, std::int32_t y) { return Get<TRGBA>(x, y); }
  void SetPixels_ie32RGB(std::int32_t x, std::int32_t y, TRGBA v) { Set(x, y, v); }
  TRGBA* GetPPixels_ie32RGB(std::int32_t x, std::int32_t y) {
    return reinterpret_cast<TRGBA*>(GetScanLine(y) + 4 * static_cast<std::int64_t>(x));
  }
  float GetPixels_ie32f(std::int32_t x, std::int32_t y) { return Get<float>(x, y); }
  void SetPixels_ie32f(std::int32_t x, std::int32_t y, float v) {
    Set(x, y, v);
    if (!(v >= 1.0f)) Full = false;
  }
  TCMYK GetPixels_ieCMYK(std::int32_t x, std::int32_t y) { return Get<TCMYK>(x, y); }
  void SetPixels_ieCMYK(std::int32_t x, std::int32_t y, TCMYK v) { Set(x, y, v); }
  TCIELab GetPixels_ieCIELab(std::int32_t x, std::int32_t y) { return Get<TCIELab>(x, y); }
  void SetPixels_ieCIELab(std::int32_t x, std::int32_t y, TCIELab v) { Set(x, y, v); }
  TRGB48 GetPixels_ie48RGB(std::int32_t x, std::int32_t y) { return Get<TRGB48>(x, y); }
  void SetPixels_ie48RGB(std::int32_t x, std::int32_t y, TRGB48 v) { Set(x, y, v); }
  TRGB48* GetPPixels_ie48RGB(std::int32_t x, std::int32_t y) {
    return reinterpret_cast<TRGB48*>(GetScanLine(y) + 6 * static_cast<std::int64_t>(x));
  }

  // --- Plain properties.
  TIEBitmapOrigin Origin = ieboBOTTOMLEFT;
  // Every pixel holds the format's maximum (a fully opaque alpha channel).
  bool Full = false;
  std::int64_t MinFileSize;
  TIEDitherMethod DefaultDitherMethod = ieThreshold;
  std::int32_t PaletteUsed = 256;
  // What the renderer maps to black and white for ie16g and ie32f rows.
  double BlackValue = 0, WhiteValue = 0;
  std::int32_t ChannelOffset[4] = {0, 0, 0, 0};
  bool EnableChannelOffset = false;
  std::int32_t Contrast = 0;
  TIEMemoryAllocator MemoryAllocator = iemaAuto;
  void* UndoInfo = nullptr;
  std::int32_t CanvasCurrentAlpha = -1;

 private:
  struct TBlock {
    std::uint8_t* real = nullptr;
    std::size_t size = 0;
  };

  template <typename T>
  T Get(std::int32_t x, std::int32_t y) {
    T v;
    std::memcpy(&v, GetScanLine(y) + sizeof(T) * static_cast<std::int64_t>(x), sizeof(T));
    return v;
  }
  template <typename T>
  void Set(std::int32_t x, std::int32_t y, const T& v) {
    std::memcpy(GetScanLine(y) + sizeof(T) * static_cast<std::int64_t>(x), &v, sizeof(T));
  }

  std::uint8_t* ScanLineElsewhere(std::int32_t Row);
  std::uint8_t* RowAddress(std::int32_t Row);
  bool AllocateOrThrow(std::int32_t ImageWidth, std::int32_t ImageHeight, TIEPixelFormat ImagePixelFormat);
  bool AllocateStorage() noexcept;
  bool AllocateStorageOrThrow();
  bool SetFormatFields();
  bool AllocateMemoryBlock(std::int64_t size);
  bool AllocateFragments();
  bool AllocateInFile(std::int64_t size);
  bool AllocateInTBitmap();
  void SetupPlatformBitmap();
  void BuildRowTable();
  void ReleaseStorage() noexcept;
  void UnMapRows() noexcept;
  void CopyRowsFrom(TIEBitmap& Source);
  void AssignFrom(TIEBitmap& Source, bool image);
  void ResizeKeeping(std::int32_t w, std::int32_t h);
  void TakeStorage(TIEBitmap& from) noexcept;

  std::unique_ptr<TIEFileBuffer> fFileBuffer;
  std::uint8_t* fWorkingRow = nullptr;
  std::vector<TRGB> fPalette;
  std::unique_ptr<TIEBitmap> fAlphaChannel;
  std::uint8_t* fMemory = nullptr;  // rows of a single block (ieMemory)
  TBlock fRealMemory;
  TBitmap* fBitmap = nullptr;
  std::unique_ptr<TBitmap> fOwnedBitmap;
  std::vector<std::uint8_t*> fRowTable;
  std::uint64_t fRowTableGeneration = 0;
  std::vector<std::uint8_t*> fPinnedBuffers;
  std::vector<std::int32_t> fPinnedRows;
  std::int32_t fWidth = 0, fHeight = 0, fBitCount = 0, fChannelCount = 0, fRowLen = 0;
  TIEPixelFormat fPixelFormat = ienull;
  bool fIsAlpha = false;
  TIELocation fLocation = ieFile;
  bool fEncapsulatedFromTBitmap = false;
  bool fEncapsulatedFromMemory = false;
  std::int32_t fBitAlignment = 32;
  bool fFullReallocate = true;
  std::int32_t fFragmentsCount = 0, fRowsPerFragment = 0;
  std::vector<TBlock> fFragments;
};

}  // namespace ie
