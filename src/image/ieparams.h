// The record of facts about the image last read by one input/output object:
// size, resolution, the BMP header facts, the file's palette, and options
// that steer reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/ietypes.h"
#include "platform/encoded_picture.h"

namespace ie {

enum TIOBMPVersion : std::uint8_t { ioBMP_BM = 0, ioBMP_BM3 = 1, ioBMP_BMOS2V1 = 2, ioBMP_BMOS2V2 = 3 };
enum TIOBMPCompression : std::uint8_t { ioBMP_UNCOMPRESSED = 0, ioBMP_RLE = 1 };

// A file type's full name and first extension as the format registry knows
// them. The registry, a layer above, installs the lookup when it is first
// used; until then no file type has a name.
struct TFileTypeName {
  std::string FullName;
  std::string Extension;
};
using TFileTypeNameLookup = std::function<std::optional<TFileTypeName>(std::int32_t FileType)>;
void SetFileTypeNameLookup(TFileTypeNameLookup lookup);

// What the record needs of its owner, the input/output object.
class TIOParamsOwner {
 public:
  virtual ~TIOParamsOwner() = default;
  // The owner's Aborting flag.
  virtual bool ParamsOwnerAborting() const = 0;
  // Pushes a resolution into the attached image view, under its update lock;
  // nothing when no view is attached.
  virtual void ParamsSetViewDpiX(std::int32_t v) = 0;
  virtual void ParamsSetViewDpiY(std::int32_t v) = 0;
  // The size of the platform bitmap the owner's image is kept in, or that is
  // attached to the owner; false when there is none.
  virtual bool ParamsPlatformBitmapSize(std::int32_t& w, std::int32_t& h) const = 0;
};

class TIOParamsVals {
 public:
  explicit TIOParamsVals(TIOParamsOwner* IEIO);
  TIOParamsVals(const TIOParamsVals&) = delete;
  TIOParamsVals& operator=(const TIOParamsVals&) = delete;

  TIOParamsOwner* ImageIO() const { return fImageIO; }

  void SetDefaultParams();
  void ResetInfo();
  void ResetEXIF();
  void FreeColorMap();

  // Resolution, mirrored into the EXIF fields and the attached view.
  std::int32_t DpiX() const { return fDpiX; }
  std::int32_t DpiY() const { return fDpiY; }
  std::int32_t Dpi() const { return fDpiX; }
  void SetDpiX(std::int32_t v);
  void SetDpiY(std::int32_t v);
  void SetDpi(std::int32_t v) {
    SetDpiX(v);
    SetDpiY(v);
  }
  // The file's resolution as it is, which need not be a whole number of
  // dots per inch (40 dots per centimetre is 101.6): the whole dpi above is
  // its rounding, and the EXIF resolution keeps the exact value.
  void SetExactDpi(double x, double y);
  // The exact resolution where it still belongs to the whole one given (a
  // resolution set since as a whole number replaces it), else that number.
  double ExactDpiX(std::int32_t whole) const;
  double ExactDpiY(std::int32_t whole) const;
  double EXIF_XResolution() const { return fEXIF_XResolution; }
  double EXIF_YResolution() const { return fEXIF_YResolution; }
  void SetEXIF_XResolution(double x);
  void SetEXIF_YResolution(double y);

  std::int32_t ImageIndex() const { return fImageIndex; }
  void SetImageIndex(std::int32_t v);
  std::int32_t ImageCount() const { return fImageCount; }
  void SetImageCount(std::int32_t v);
  bool GetThumbnail() const { return fGetThumbnail; }
  void SetGetThumbnail(bool v);
  bool EnableAdjustOrientation() const { return fEnableAdjustOrientation; }
  void SetEnableAdjustOrientation(bool v);

  // The palette as stored in the file.
  const std::vector<TRGB>& ColorMap() const { return fColorMap; }
  std::int32_t ColorMapCount() const { return static_cast<std::int32_t>(fColorMap.size()); }
  void SetColorMap(std::vector<TRGB> map) { fColorMap = std::move(map); }

  std::string FileTypeStr() const;
  std::string GetProperty(const std::string& Prop) const;
  void SetProperty(const std::string& Prop, const std::string& Value);

  // Plain fields.
  std::int32_t BitsPerSample = 8;
  std::string FileName;
  std::int32_t SamplesPerPixel = 3;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t FileType = 0;
  bool IsResource = false;
  std::int32_t OriginalWidth = 0;
  std::int32_t OriginalHeight = 0;
  TIOBMPVersion BMP_Version = ioBMP_BM3;
  TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
  bool BMP_HandleTransparency = false;
  bool IsNativePixelFormat = false;
  // A hint for the next loads: the picture will be shown no larger than
  // fits LoadFitWidth x LoadFitHeight pixels (0: no hint). A JPEG is then
  // decoded at the smallest scale (1/2, 1/4, 1/8) that still fills that
  // box, so no pixel is decoded that the page cannot show; its resolution
  // shrinks with it. Kept by ResetInfo.
  std::int32_t LoadFitWidth = 0, LoadFitHeight = 0;
  // With LoadFitWidth x LoadFitHeight: the reduced picture only stands in
  // for the whole one (a preview while that loads), so Width, Height and
  // the resolution stay the whole picture's and the container alone is
  // smaller. Kept by ResetInfo.
  bool LoadStandIn = false;

  // Fields of other format families that the setters above write, kept so
  // that those setters mean what they say.
  std::int32_t TIFF_ImageIndex = 0, DCX_ImageIndex = 0, GIF_ImageIndex = 0, ICO_ImageIndex = 0,
               CUR_ImageIndex = 0;
  std::int32_t TIFF_ImageCount = 0, AVI_FrameCount = 0, GIF_ImageCount = 0,
               MEDIAFILE_FrameCount = 0;
  bool JPEG_GetExifThumbnail = false, RAW_GetExifThumbnail = false;
  bool TIFF_EnableAdjustOrientation = false, JPEG_EnableAdjustOrientation = false;

  // Defaults of the other families, and the descriptive metadata that
  // ResetInfo empties.
  std::string GIF_Version = "GIF89a";
  std::int32_t TIFF_JPEGQuality = 80, JPEG_Quality = 80, PCX_Version = 5, PNG_Compression = 5;
  std::int32_t PS_PaperWidth = 595, PS_PaperHeight = 842, PDF_PaperWidth = 595,
               PDF_PaperHeight = 842;
  std::string PS_Title = "No Title";
  std::int32_t BMPRAW_RowAlign = 8;
  std::string TIFF_DocumentName, TIFF_ImageDescription, TIFF_PageName;
  std::string TGA_Descriptor, TGA_Author, TGA_ImageName;
  std::vector<std::string> GIF_Comments, PXM_Comments, PNG_TextKeys, PNG_TextValues;
  std::vector<std::string> IPTC_Info, JPEG_Markers, DICOM_Tags;
  std::string XMP_Info;
  // The loaded picture's own compressed data, when a device may print that
  // instead of the pixels (see TEncodedPicture); none for most.
  std::shared_ptr<const TEncodedPicture> Encoded;
  bool EXIF_HasEXIFData = false;
  std::string EXIF_Make, EXIF_Model, EXIF_DateTime;
  // When the picture was taken, "YYYY:MM:DD HH:MM:SS" as EXIF gives it;
  // empty when the file says nothing of it.
  std::string EXIF_DateTimeOriginal;
  std::int32_t EXIF_ResolutionUnit = 0;

 private:
  TIOParamsOwner* fImageIO;
  std::int32_t fDpiX = 0, fDpiY = 0;
  double fEXIF_XResolution = 0, fEXIF_YResolution = 0;
  std::int32_t fImageIndex = 0, fImageCount = 0;
  bool fGetThumbnail = false, fEnableAdjustOrientation = false;
  std::vector<TRGB> fColorMap;
};

// Removes control characters (codes below 32, and 127) and upper-cases ASCII
// letters: the normal form of property names.
std::string NormalizePropertyText(const std::string& s);

}  // namespace ie
