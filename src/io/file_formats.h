// The process-wide registry of picture formats, by which a reader is chosen
// from a file name's extension.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ie {

class TStream;
class TIEBitmap;
class TIOParamsVals;
struct TProgressRec;

enum TPreviewParam : std::uint8_t {
  ppALL, ppAUTO, ppJPEG, ppTIFF, ppGIF, ppBMP, ppPCX, ppPNG, ppTGA, ppJ2000
};
// A set of TPreviewParam, one bit each.
using TPreviewParams = std::uint16_t;
constexpr TPreviewParams PreviewSet(TPreviewParam p) { return static_cast<TPreviewParams>(1u << p); }

using TIEReadImageStream =
    std::function<void(TStream&, TIEBitmap&, TIOParamsVals&, TProgressRec&, bool Preview)>;
using TIEWriteImageStream =
    std::function<void(TStream&, TIEBitmap&, TIOParamsVals&, TProgressRec&)>;
using TIETryImageStream = std::function<bool(TStream&, std::int64_t, TIOParamsVals&)>;

struct TIEFileFormatInfo {
  std::int32_t FileType = 0;
  std::string FullName;
  std::string Extensions;  // without dots, ";"-separated
  bool InternalFormat = false;
  TPreviewParams DialogPage = 0;
  TIEReadImageStream ReadFunction;    // empty: cannot be read
  TIEWriteImageStream WriteFunction;  // empty: cannot be written
  TIETryImageStream TryFunction;
};

// Lookups answer rows owned by the registry; a row stays valid until it is
// removed.
const TIEFileFormatInfo* FindFileFormatByExtension(const std::string& ext);
const TIEFileFormatInfo* FindFileFormatByType(std::int32_t code);
std::string GetFileFormatExtension(std::int32_t code, int i);
int FileFormatExtensionCount(std::int32_t code);
void AddFileFormat(std::unique_ptr<TIEFileFormatInfo> row);
void RemoveFileFormat(std::int32_t code);
// Appends the built-in rows; run once at start-up.
void RegisterInternalFormats();
// The code of the WebP row, which the built-in table gained with its reader.
constexpr std::int32_t kFileTypeWebP = 30;
// Whether a built-in row's reader is real (TIFF, GIF, JPEG, PNG, WebP and
// BMP); the other built-in rows carry placeholders and read nothing.
bool HasInternalReader(std::int32_t FileType);
// Frees every row (shutdown, and tests that need a clean registry).
void ClearFileFormats();
int FileFormatCount();

// A file name's extension from its last "." on, letter case kept; empty when
// the last component has no dot.
std::string FileExtension(const std::string& fileName);

}  // namespace ie
