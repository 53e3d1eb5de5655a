/*
 * Holds image I/O parameter values and exposes a subset of them by name through text GetProperty
 * and SetProperty, backed by a static table of getter and setter lambdas. Names are normalised by
 * dropping control characters and upper-casing, and so are values, except for three string
 * properties. Several setters fan one value out to per-format fields and keep DPI and EXIF
 * resolution in step, passing DPI changes to the optional owner. SetDefaultParams, run by the
 * constructor, restores defaults, while ResetInfo clears only per-file metadata.
 */
#include "image/ieparams.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/checked.h"
#include "platform/sysutils.h"

namespace ie {
namespace {

// Whole-number parse in the manner of the platform's StrToIntDef: optional
// leading blanks, a sign, decimal digits (or "$" and hex digits), nothing
// after; anything else, or a value outside 32 bits, is no number.
bool ParseInt32(const std::string& s, std::int32_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  // Examples: "$1F" gives 31 and "-0x10" gives -16.
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'X' || s[i + 1] == 'x')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
  // Any trailing text fails, as in "12 ". A value too large even for 64 bits fails through ec.
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  if (neg) v = -v;
  // The range is checked after negation, so "-2147483648" is accepted and "2147483648" is
  // rejected.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseDouble(const std::string& s, double& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // A blank or empty string is no number.
  if (i >= s.size()) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
  // from_chars accepts "inf" and "nan", so non-finite results are rejected here.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string FloatText(double v) {
  char buf[64];
  // %.15g drops trailing zeros: 72.0 becomes "72" and 0.1 becomes "0.1".
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string BoolText(bool b) { return b ? "1" : "0"; }

// This expects upper-cased text, so "true" passes only after normalisation; "YES" is false.
bool ParseBool(const std::string& upper) { return upper == "1" || upper == "TRUE"; }

// One named property: how it reads and, when writable, how it is written from
// the normalised value text.
struct Prop {
  const char* name;
  std::function<std::string(const TIOParamsVals&)> get;
  // A null set marks the property read-only, and SetProperty ignores it.
  std::function<void(TIOParamsVals&, const std::string&)> set;
};

std::function<void(TIOParamsVals&, const std::string&)> IntSetter(
    std::function<void(TIOParamsVals&, std::int32_t)> f, std::int32_t fallback) {
  return [f, fallback](TIOParamsVals& p, const std::string& v) {
    // Unparsable text stores the fallback: WIDTH set to "abc" becomes 1.
    std::int32_t n = fallback;
    if (!ParseInt32(v, n)) n = fallback;
    f(p, n);
  };
}

const std::vector<Prop>& Props() {
  using P = TIOParamsVals;
  // The table is built once on first use; lookups scan it in order and stop at the first matching
  // name.
  static const std::vector<Prop> props = {
      {"FILENAME", [](const P& p) { return p.FileName; },
       [](P& p, const std::string& v) { p.FileName = v; }},
      {"FILETYPESTR", [](const P& p) { return p.FileTypeStr(); }, nullptr},
      {"FILETYPE", [](const P& p) { return std::to_string(p.FileType); },
       IntSetter([](P& p, std::int32_t v) { p.FileType = v; }, 0)},
      {"BITSPERSAMPLE", [](const P& p) { return std::to_string(p.BitsPerSample); },
       IntSetter([](P& p, std::int32_t v) { p.BitsPerSample = v; }, 8)},
      {"SAMPLESPERPIXEL", [](const P& p) { return std::to_string(p.SamplesPerPixel); },
       IntSetter([](P& p, std::int32_t v) { p.SamplesPerPixel = v; }, 8)},
      {"WIDTH", [](const P& p) { return std::to_string(p.Width); },
       IntSetter([](P& p, std::int32_t v) { p.Width = v; }, 1)},
      {"HEIGHT", [](const P& p) { return std::to_string(p.Height); },
       IntSetter([](P& p, std::int32_t v) { p.Height = v; }, 1)},
      {"DPIX", [](const P& p) { return std::to_string(p.DpiX()); },
       IntSetter([](P& p, std::int32_t v) { p.SetDpiX(v); }, 1)},
      {"DPIY", [](const P& p) { return std::to_string(p.DpiY()); },
       IntSetter([](P& p, std::int32_t v) { p.SetDpiY(v); }, 1)},
      {"DPI", [](const P& p) { return std::to_string(p.Dpi()); },
       IntSetter([](P& p, std::int32_t v) { p.SetDpi(v); }, 1)},
      {"COLORMAPCOUNT", [](const P& p) { return std::to_string(p.ColorMapCount()); }, nullptr},
      {"ISNATIVEPIXELFORMAT", [](const P& p) { return BoolText(p.IsNativePixelFormat); },
       [](P& p, const std::string& v) { p.IsNativePixelFormat = ParseBool(v); }},
      {"BMP_VERSION", [](const P& p) { return std::to_string(int(p.BMP_Version)); },
       IntSetter([](P& p, std::int32_t v) {
         // An out-of-range number leaves BMP_Version unchanged.
         if (v >= ioBMP_BM && v <= ioBMP_BMOS2V2) p.BMP_Version = static_cast<TIOBMPVersion>(v);
       }, ioBMP_BM3)},
      {"BMP_COMPRESSION", [](const P& p) { return std::to_string(int(p.BMP_Compression)); },
       IntSetter([](P& p, std::int32_t v) {
         // Any value other than these two leaves BMP_Compression unchanged.
         if (v == ioBMP_UNCOMPRESSED || v == ioBMP_RLE)
           p.BMP_Compression = static_cast<TIOBMPCompression>(v);
       }, ioBMP_UNCOMPRESSED)},
      {"BMP_HANDLETRANSPARENCY", [](const P& p) { return BoolText(p.BMP_HandleTransparency); },
       [](P& p, const std::string& v) { p.BMP_HandleTransparency = ParseBool(v); }},
      {"IMAGEINDEX", [](const P& p) { return std::to_string(p.ImageIndex()); },
       IntSetter([](P& p, std::int32_t v) { p.SetImageIndex(v); }, 0)},
      {"IMAGECOUNT", [](const P& p) { return std::to_string(p.ImageCount()); },
       IntSetter([](P& p, std::int32_t v) { p.SetImageCount(v); }, 0)},
      {"ORIGINALWIDTH", [](const P& p) { return std::to_string(p.OriginalWidth); },
       IntSetter([](P& p, std::int32_t v) { p.OriginalWidth = v; }, 0)},
      {"ORIGINALHEIGHT", [](const P& p) { return std::to_string(p.OriginalHeight); },
       IntSetter([](P& p, std::int32_t v) { p.OriginalHeight = v; }, 0)},
      {"GETTHUMBNAIL", [](const P& p) { return BoolText(p.GetThumbnail()); },
       [](P& p, const std::string& v) { p.SetGetThumbnail(ParseBool(v)); }},
      {"ISRESOURCE", [](const P& p) { return BoolText(p.IsResource); },
       [](P& p, const std::string& v) { p.IsResource = ParseBool(v); }},
      {"ENABLEADJUSTORIENTATION", [](const P& p) { return BoolText(p.EnableAdjustOrientation()); },
       [](P& p, const std::string& v) { p.SetEnableAdjustOrientation(ParseBool(v)); }},
      {"EXIF_XRESOLUTION", [](const P& p) { return FloatText(p.EXIF_XResolution()); },
       [](P& p, const std::string& v) {
         double d = 0;
         // Unparsable text passes 0, which sets DpiX to 0 as well.
         p.SetEXIF_XResolution(ParseDouble(v, d) ? d : 0);
       }},
      {"EXIF_YRESOLUTION", [](const P& p) { return FloatText(p.EXIF_YResolution()); },
       [](P& p, const std::string& v) {
         double d = 0;
         p.SetEXIF_YResolution(ParseDouble(v, d) ? d : 0);
       }},
      {"GIF_VERSION", [](const P& p) { return p.GIF_Version; },
       [](P& p, const std::string& v) { p.GIF_Version = v; }},
      {"JPEG_QUALITY", [](const P& p) { return std::to_string(p.JPEG_Quality); },
       IntSetter([](P& p, std::int32_t v) { p.JPEG_Quality = v; }, 80)},
      {"TIFF_JPEGQUALITY", [](const P& p) { return std::to_string(p.TIFF_JPEGQuality); },
       IntSetter([](P& p, std::int32_t v) { p.TIFF_JPEGQuality = v; }, 80)},
      {"PCX_VERSION", [](const P& p) { return std::to_string(p.PCX_Version); },
       IntSetter([](P& p, std::int32_t v) { p.PCX_Version = v; }, 5)},
      {"PNG_COMPRESSION", [](const P& p) { return std::to_string(p.PNG_Compression); },
       IntSetter([](P& p, std::int32_t v) { p.PNG_Compression = v; }, 5)},
      {"PS_TITLE", [](const P& p) { return p.PS_Title; },
       [](P& p, const std::string& v) { p.PS_Title = v; }},
      {"TIFF_IMAGEINDEX", [](const P& p) { return std::to_string(p.TIFF_ImageIndex); },
       IntSetter([](P& p, std::int32_t v) { p.TIFF_ImageIndex = v; }, 0)},
      {"GIF_IMAGEINDEX", [](const P& p) { return std::to_string(p.GIF_ImageIndex); },
       IntSetter([](P& p, std::int32_t v) { p.GIF_ImageIndex = v; }, 0)},
      {"TIFF_IMAGECOUNT", [](const P& p) { return std::to_string(p.TIFF_ImageCount); }, nullptr},
      {"GIF_IMAGECOUNT", [](const P& p) { return std::to_string(p.GIF_ImageCount); }, nullptr},
  };
  return props;
}

// Value texts of string properties keep their letter case: a file name on
// this system is case-sensitive. Everything else is compared upper-cased.
bool KeepsCase(const char* name) {
  const std::string n = name;
  return n == "FILENAME" || n == "GIF_VERSION" || n == "PS_TITLE";
}

std::string RemoveControlChars(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes 0..31 and 127 are dropped, while bytes from 128 up are kept.
    if (u >= 32 && u != 127) out += c;
  }
  return out;
}

}  // namespace

// Example: "dpi\n" becomes "DPI".
std::string NormalizePropertyText(const std::string& s) { return UpperCaseAscii(RemoveControlChars(s)); }

// fImageIO is set in the initialiser list because SetDefaultParams reads it.
TIOParamsVals::TIOParamsVals(TIOParamsOwner* IEIO) : fImageIO(IEIO) { SetDefaultParams(); }

void TIOParamsVals::SetDefaultParams() {
  FreeColorMap();
  FileName.clear();
  FileType = 0;
  BitsPerSample = 8;
  SamplesPerPixel = 3;
  IsNativePixelFormat = false;
  // Without an owner, Width, Height and the DPI keep their previous values.
  if (fImageIO) {
    std::int32_t w = 0, h = 0;
    if (fImageIO->ParamsPlatformBitmapSize(w, h)) {
      Width = w;
      Height = h;
    }
    SetDpiX(IEDefaultDpi().X);
    SetDpiY(IEDefaultDpi().Y);
  }
  SetImageIndex(0);
  SetImageCount(0);
  SetGetThumbnail(false);
  IsResource = false;
  SetEnableAdjustOrientation(false);
  BMP_Compression = ioBMP_UNCOMPRESSED;
  BMP_Version = ioBMP_BM3;
  BMP_HandleTransparency = false;
  GIF_Version = "GIF89a";
  TIFF_JPEGQuality = JPEG_Quality = 80;
  PCX_Version = 5;
  PNG_Compression = 5;
  PS_PaperWidth = PDF_PaperWidth = 595;
  PS_PaperHeight = PDF_PaperHeight = 842;
  PS_Title = "No Title";
  BMPRAW_RowAlign = 8;
  IPTC_Info.clear();
  JPEG_Markers.clear();
  GIF_Comments.clear();
  PXM_Comments.clear();
  PNG_TextKeys.clear();
  PNG_TextValues.clear();
  DICOM_Tags.clear();
  // ResetEXIF runs last and zeroes the EXIF resolutions that SetDpiX just set, so after defaults
  // the DPI holds the default and the EXIF resolution is 0.
  ResetEXIF();
}

// Dimensions, DPI and format options survive; only metadata read from a file is cleared.
void TIOParamsVals::ResetInfo() {
  IPTC_Info.clear();
  JPEG_Markers.clear();
  ResetEXIF();
  GIF_Comments.clear();
  DICOM_Tags.clear();
  PNG_TextKeys.clear();
  PNG_TextValues.clear();
  TIFF_DocumentName.clear();
  TIFF_ImageDescription.clear();
  TIFF_PageName.clear();
  TGA_Descriptor.clear();
  TGA_Author.clear();
  TGA_ImageName.clear();
  PXM_Comments.clear();
  XMP_Info.clear();
  Encoded.reset();
}

void TIOParamsVals::ResetEXIF() {
  // The EXIF resolution fields are zeroed directly: DpiX and DpiY stay.
  fEXIF_XResolution = 0;
  fEXIF_YResolution = 0;
  EXIF_HasEXIFData = false;
  EXIF_Make.clear();
  EXIF_Model.clear();
  EXIF_DateTime.clear();
  EXIF_DateTimeOriginal.clear();
  EXIF_ResolutionUnit = 0;
}

void TIOParamsVals::FreeColorMap() { std::vector<TRGB>().swap(fColorMap); }

void TIOParamsVals::SetDpiX(std::int32_t v) {
  fDpiX = v;
  // The exact EXIF value is overwritten by the whole number; callers wanting a fraction assign it
  // afterwards, as SetExactDpi and SetEXIF_XResolution do.
  fEXIF_XResolution = v;
  if (fImageIO) fImageIO->ParamsSetViewDpiX(v);
}

void TIOParamsVals::SetDpiY(std::int32_t v) {
  fDpiY = v;
  fEXIF_YResolution = v;
  if (fImageIO) fImageIO->ParamsSetViewDpiY(v);
}

void TIOParamsVals::SetExactDpi(double x, double y) {
  // Example: x = 71.9 sets DpiX to 72 and then restores the EXIF value 71.9; x <= 0 leaves both at
  // 0.
  const auto whole = [](double v) { return v > 0 ? TruncToInt(std::round(v)) : 0; };
  SetDpiX(whole(x));
  SetDpiY(whole(y));
  if (x > 0) fEXIF_XResolution = x;
  if (y > 0) fEXIF_YResolution = y;
}

namespace {
double ExactFor(double exact, std::int32_t whole) {
  // Example: exact 71.9 with whole 72 returns 71.9, but with whole 96 returns 96. The 1e9 bound
  // keeps lround within range.
  return whole > 0 && exact > 0 && exact < 1e9 && std::lround(exact) == whole ? exact : whole;
}
}  // namespace

double TIOParamsVals::ExactDpiX(std::int32_t whole) const { return ExactFor(fEXIF_XResolution, whole); }
double TIOParamsVals::ExactDpiY(std::int32_t whole) const { return ExactFor(fEXIF_YResolution, whole); }

void TIOParamsVals::SetEXIF_XResolution(double x) {
  // The value is truncated, not rounded: 72.6 gives DpiX 72 and EXIF 72.6. The EXIF value is
  // assigned after SetDpiX, because SetDpiX overwrites it.
  SetDpiX(TruncToInt(x));
  fEXIF_XResolution = x;
}

void TIOParamsVals::SetEXIF_YResolution(double y) {
  SetDpiY(TruncToInt(y));
  fEXIF_YResolution = y;
}

void TIOParamsVals::SetImageIndex(std::int32_t v) {
  // One index is copied into every per-format field, so whichever reader runs sees it.
  fImageIndex = TIFF_ImageIndex = DCX_ImageIndex = GIF_ImageIndex = ICO_ImageIndex =
      CUR_ImageIndex = v;
}

void TIOParamsVals::SetImageCount(std::int32_t v) {
  fImageCount = TIFF_ImageCount = AVI_FrameCount = GIF_ImageCount = MEDIAFILE_FrameCount = v;
}

void TIOParamsVals::SetGetThumbnail(bool v) {
  fGetThumbnail = JPEG_GetExifThumbnail = RAW_GetExifThumbnail = v;
}

void TIOParamsVals::SetEnableAdjustOrientation(bool v) {
  fEnableAdjustOrientation = TIFF_EnableAdjustOrientation = JPEG_EnableAdjustOrientation = v;
}

namespace {

TFileTypeNameLookup& FileTypeNameLookup() {
  static TFileTypeNameLookup lookup;
  return lookup;
}

}  // namespace

void SetFileTypeNameLookup(TFileTypeNameLookup lookup) { FileTypeNameLookup() = std::move(lookup); }

std::string TIOParamsVals::FileTypeStr() const {
  // Without a lookup, or without a name for this FileType, the text is empty.
  const auto name = FileTypeNameLookup() ? FileTypeNameLookup()(FileType) : std::nullopt;
  if (!name) return {};
  std::string s = name->FullName + " (" + UpperCaseAscii(name->Extension) + ")";
  // Only FileType 5 gets a BMP_Version suffix; other versions add nothing.
  if (FileType == 5) {
    switch (BMP_Version) {
      case ioBMP_BM: s += " ver.1"; break;
      case ioBMP_BM3: s += " ver.3"; break;
      case ioBMP_BMOS2V1: s += " OS/2 v.1"; break;
      case ioBMP_BMOS2V2: s += " OS/2 v.2"; break;
    }
  }
  return s;
}

std::string TIOParamsVals::GetProperty(const std::string& Prop) const {
  const std::string name = NormalizePropertyText(Prop);
  for (const auto& p : Props())
    if (name == p.name) return p.get(*this);
  // ABORTING is answered only when there is an owner; otherwise it falls through to "INVALID
  // PROPERTY".
  if (name == "ABORTING" && fImageIO) return BoolText(fImageIO->ParamsOwnerAborting());
  static const std::string kItem = "COLORMAPITEM";
  // The name must be longer than the prefix, so "COLORMAPITEM" alone is an invalid property.
  if (name.size() > kItem.size() && name.compare(0, kItem.size(), kItem) == 0) {
    std::int32_t n = 0;
    // Example: "COLORMAPITEM2" returns "r,g,b" of entry 2; an index out of range or not a number
    // returns an empty string.
    if (ParseInt32(name.substr(kItem.size()), n) && n >= 0 && n < ColorMapCount()) {
      const TRGB& c = fColorMap[static_cast<size_t>(n)];
      return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
    return {};
  }
  return "INVALID PROPERTY";
}

void TIOParamsVals::SetProperty(const std::string& Prop, const std::string& Value) {
  const std::string name = NormalizePropertyText(Prop);
  for (const auto& p : Props()) {
    if (name != p.name) continue;
    // Unknown and read-only names are silently ignored. Numeric values are upper-cased first, so
    // "0x1f" reads as 31 and "true" as a true boolean.
    if (p.set) p.set(*this, KeepsCase(p.name) ? RemoveControlChars(Value) : NormalizePropertyText(Value));
    return;
  }
}

}  // namespace ie
