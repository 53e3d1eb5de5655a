/*
 * Keeps the list of known picture formats, each a row with a type code, name, extensions and
 * stream functions, and finds rows by extension or code. The list lives inside Registry(), whose
 * first use also hands the image parameters a lookup from type code to name and first extension;
 * every other function goes through Registry(), so that happens whatever is called first.
 * RegisterInternalFormats fills the list with the built-in rows. Lookups return the first match in
 * the order rows were added, so a later row with the same code or extension is found only once the
 * earlier one is removed.
 */
#include "io/file_formats.h"

#include <optional>
#include <vector>

#include "image/ieparams.h"
#include "io/picture_readers.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

// Declared ahead because Registry installs it before its definition.
std::optional<TFileTypeName> FileTypeName(std::int32_t FileType);

std::vector<std::unique_ptr<TIEFileFormatInfo>>& Registry() {
  // A function-local static: built on the first call, so the lookup is set just once.
  static std::vector<std::unique_ptr<TIEFileFormatInfo>> rows = [] {
    // The image parameters name their file type through the registry.
    SetFileTypeNameLookup(&FileTypeName);
    return std::vector<std::unique_ptr<TIEFileFormatInfo>>();
  }();
  return rows;
}

std::optional<TFileTypeName> FileTypeName(std::int32_t FileType) {
  const TIEFileFormatInfo* row = FindFileFormatByType(FileType);
  if (row == nullptr) return std::nullopt;
  // The name plus the first extension; a row with no extensions gives an empty one.
  return TFileTypeName{row->FullName, GetFileFormatExtension(FileType, 0)};
}

// The extensions of a row in their order; empty pieces end the list, as the
// count stops at the first empty extension.
std::vector<std::string> SplitExtensions(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == ';') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // "TIF;TIFF" gives TIF and TIFF, "A;;B" gives A, an empty piece and B, and an empty list gives
  // no pieces instead of one empty one.
  if (!list.empty()) out.push_back(cur);
  return out;
}

}  // namespace

std::string FileExtension(const std::string& fileName) {
  const auto dot = fileName.find_last_of('.');
  const auto slash = fileName.find_last_of('/');
  // A dot before the last slash belongs to a directory: "dir.d/name" gives "", "a.tar.gz" gives
  // ".gz" and "name." gives ".".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

const TIEFileFormatInfo* FindFileFormatByExtension(const std::string& ext) {
  // Case-blind and with or without the dot: ".JPG" and "jpg" find the same row.
  std::string e = LowerCaseAscii(ext);
  if (!e.empty() && e[0] == '.') e.erase(0, 1);
  if (e.empty()) return nullptr;
  for (const auto& row : Registry())
    for (const auto& x : SplitExtensions(row->Extensions))
      if (!x.empty() && LowerCaseAscii(x) == e) return row.get();
  return nullptr;
}

const TIEFileFormatInfo* FindFileFormatByType(std::int32_t code) {
  for (const auto& row : Registry())
    if (row->FileType == code) return row.get();
  return nullptr;
}

std::string GetFileFormatExtension(std::int32_t code, int i) {
  const TIEFileFormatInfo* row = FindFileFormatByType(code);
  if (!row || i < 0) return {};
  const auto exts = SplitExtensions(row->Extensions);
  return static_cast<size_t>(i) < exts.size() ? exts[static_cast<size_t>(i)] : std::string();
}

int FileFormatExtensionCount(std::int32_t code) {
  int n = 0;
  while (!GetFileFormatExtension(code, n).empty()) ++n;
  return n;
}

void AddFileFormat(std::unique_ptr<TIEFileFormatInfo> row) {
  // A null row is dropped; a second row with a code already present is kept.
  if (row) Registry().push_back(std::move(row));
}

void RemoveFileFormat(std::int32_t code) {
  auto& rows = Registry();
  for (auto it = rows.begin(); it != rows.end(); ++it)
    if ((*it)->FileType == code) {
      // Only the first row with the code goes; erasing frees it, so pointers earlier returned for
      // it must not be used.
      rows.erase(it);
      return;
    }
}

void ClearFileFormats() { Registry().clear(); }

int FileFormatCount() { return static_cast<int>(Registry().size()); }

bool HasInternalReader(std::int32_t FileType) {
  switch (FileType) {
    // Codes 1, 2, 3, 5 and 8 are TIFF, GIF, JPEG, BMP and PNG in the table below.
    case 1: case 2: case 3: case 5: case 8: case kFileTypeWebP: return true;
    default: return false;
  }
}

void RegisterInternalFormats() {
  struct Builtin {
    std::int32_t type;
    const char* name;
    const char* exts;
    TPreviewParams page;
    bool read, write;
  };
  // The Microsoft HD Photo row (29) is left out: its imaging component does
  // not exist on this platform.
  static const Builtin kRows[] = {
      {1, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", PreviewSet(ppTIFF), true, true},
      {2, "CompuServe Bitmap", "GIF", PreviewSet(ppGIF), true, true},
      {3, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", PreviewSet(ppJPEG), true, true},
      {4, "PaintBrush", "PCX", PreviewSet(ppPCX), true, true},
      {5, "Windows Bitmap", "BMP;DIB;RLE", PreviewSet(ppBMP), true, true},
      {21, "Raw Bitmap", "", 0, true, true},
      {6, "Windows Icon", "ICO", 0, true, true},
      {7, "Windows Cursor", "CUR", 0, true, false},
      {8, "Portable Network Graphics", "PNG", PreviewSet(ppPNG), true, true},
      {kFileTypeWebP, "WebP Bitmap", "WEBP", 0, true, false},
      {28, "DICOM Bitmap", "DCM;DIC;DICOM;V2", 0, true, false},
      {9, "Windows Metafile", "WMF", 0, true, false},
      {10, "Enhanced Windows Metafile", "EMF", 0, true, false},
      {11, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", PreviewSet(ppTGA), true, true},
      {12, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", 0, true, true},
      {16, "Wireless Bitmap", "WBMP", 0, true, true},
      {13, "JPEG2000", "JP2", PreviewSet(ppJ2000), true, true},
      {14, "JPEG2000 Code Stream", "J2K;JPC;J2C", PreviewSet(ppJ2000), true, true},
      {17, "PostScript Level 2", "PS;EPS", 0, false, true},
      {18, "Adobe PDF", "PDF", 0, false, true},
      {19, "Multipage PCX", "DCX", 0, true, true},
      {20, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", 0, true, false},
      {24, "Photoshop PSD", "PSD", 0, true, true},
      {25, "Vectorial objects", "IEV", 0, true, true},
      {26, "Layers", "LYR", 0, true, true},
      {27, "Layers and objects", "ALL", 0, true, true},
  };
  // Each call appends a full set, so calling it twice lists every built-in format twice.
  for (const auto& b : kRows) {
    auto row = std::make_unique<TIEFileFormatInfo>();
    row->FileType = b.type;
    row->FullName = b.name;
    row->Extensions = b.exts;
    row->InternalFormat = true;
    row->DialogPage = b.page;
    // The rows with a library behind them read; the others carry
    // placeholders, whose presence is all that matters (the BMP reader is
    // chosen by FileType).
    switch (b.type) {
      case 1: row->ReadFunction = ReadTiffStream; break;
      case 2: row->ReadFunction = ReadGifStream; break;
      case 3: row->ReadFunction = ReadJpegStream; break;
      case 8: row->ReadFunction = ReadPngStream; break;
      case kFileTypeWebP: row->ReadFunction = ReadWebpStream; break;
      default:
        // Only rows marked readable get a placeholder; a write-only row such as PostScript keeps
        // an empty reader and so counts as unreadable.
        if (b.read) row->ReadFunction = [](TStream&, TIEBitmap&, TIOParamsVals&, TProgressRec&, bool) {};
        break;
    }
    if (b.write) row->WriteFunction = [](TStream&, TIEBitmap&, TIOParamsVals&, TProgressRec&) {};
    // Every built-in row's try function answers false, so none claims a stream by its content.
    row->TryFunction = [](TStream&, std::int64_t, TIOParamsVals&) { return false; };
    AddFileFormat(std::move(row));
  }
}

}  // namespace ie
