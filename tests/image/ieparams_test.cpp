/*
 * Tests TIOParamsVals, the parameter record of one image. They cover defaults taken from an owner,
 * resolution setters that feed the EXIF fields and the owner's view, and setters that reach
 * format-specific fields. They also compare ResetInfo with SetDefaultParams and check the file
 * type text and named access through GetProperty and SetProperty. FakeOwner answers the record's
 * queries from plain fields and logs each view-resolution call. SetUp registers the internal
 * formats before each test when none are registered yet, so FileTypeStr can find their names.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/ieparams.h"
#include "io/file_formats.h"

namespace ie {
namespace {

// Records what the record pushes into its owner's view.
struct FakeOwner : TIOParamsOwner {
  bool aborting = false;
  bool hasBitmap = false;
  std::int32_t bw = 0, bh = 0;
  // Log of view-resolution calls in the order made, tagged 'x' or 'y'.
  std::vector<std::pair<char, std::int32_t>> viewDpi;
  bool ParamsOwnerAborting() const override { return aborting; }
  void ParamsSetViewDpiX(std::int32_t v) override { viewDpi.push_back({'x', v}); }
  void ParamsSetViewDpiY(std::int32_t v) override { viewDpi.push_back({'y', v}); }
  // Always writes bw and bh, but reports a size only when hasBitmap is set.
  bool ParamsPlatformBitmapSize(std::int32_t& w, std::int32_t& h) const override {
    w = bw;
    h = bh;
    return hasBitmap;
  }
};

class Params : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FileFormatCount() == 0) RegisterInternalFormats();
  }
};

// The owner has a bitmap, so Width and Height come from its 25 x 441 size; without an owner, dpi
// is 0 and ABORTING is no property.
TEST_F(Params, DefaultsWithAndWithoutOwner) {
  FakeOwner owner;
  owner.hasBitmap = true;
  owner.bw = 25;
  owner.bh = 441;
  TIOParamsVals p(&owner);
  EXPECT_EQ(p.DpiX(), 300);
  EXPECT_EQ(p.DpiY(), 300);
  EXPECT_EQ(p.Width, 25);
  EXPECT_EQ(p.Height, 441);
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.SamplesPerPixel, 3);
  EXPECT_EQ(p.FileType, 0);
  EXPECT_EQ(p.BMP_Version, ioBMP_BM3);
  EXPECT_EQ(p.BMP_Compression, ioBMP_UNCOMPRESSED);
  EXPECT_FALSE(p.BMP_HandleTransparency);
  EXPECT_EQ(p.ColorMapCount(), 0);
  EXPECT_EQ(p.GIF_Version, "GIF89a");
  EXPECT_EQ(p.PS_PaperHeight, 842);
  EXPECT_EQ(p.BMPRAW_RowAlign, 8);
  // The resolution went through the setters, so the view followed.
  EXPECT_EQ(owner.viewDpi, (std::vector<std::pair<char, std::int32_t>>{{'x', 300}, {'y', 300}}));

  TIOParamsVals orphan(nullptr);
  EXPECT_EQ(orphan.DpiX(), 0);
  EXPECT_EQ(orphan.DpiY(), 0);
  EXPECT_EQ(orphan.GetProperty("ABORTING"), "INVALID PROPERTY");
}

// SetDpiX copies into EXIF_XResolution; SetEXIF_YResolution truncates 95.9 to a DpiY of 95 and
// tells the owner.
TEST_F(Params, ResolutionSettersMirrorExif) {
  FakeOwner owner;
  TIOParamsVals p(&owner);
  // Drops the two calls made by the constructor, so only later ones are logged.
  owner.viewDpi.clear();
  p.SetDpiX(72);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 72.0);
  p.SetEXIF_YResolution(95.9);
  EXPECT_EQ(p.DpiY(), 95);
  EXPECT_DOUBLE_EQ(p.EXIF_YResolution(), 95.9);
  EXPECT_EQ(owner.viewDpi.back(), (std::pair<char, std::int32_t>{'y', 95}));
  p.SetEXIF_XResolution(1e300);  // saturates instead of overflowing
  EXPECT_EQ(p.DpiX(), 2147483647);
  p.SetDpiX(72);
  // ResetInfo clears the EXIF resolution but keeps DpiX at 72.
  p.ResetInfo();
  EXPECT_EQ(p.DpiX(), 72);
  EXPECT_DOUBLE_EQ(p.EXIF_XResolution(), 0.0);
  p.SetDpi(150);
  EXPECT_EQ(p.Dpi(), 150);
  EXPECT_EQ(p.DpiY(), 150);
}

// One setter writes the same value into each format family's field.
TEST_F(Params, IndexCountAndFlagSettersReachTheFamilies) {
  TIOParamsVals p(nullptr);
  p.SetImageIndex(2);
  EXPECT_EQ(p.GIF_ImageIndex, 2);
  EXPECT_EQ(p.TIFF_ImageIndex, 2);
  EXPECT_EQ(p.CUR_ImageIndex, 2);
  p.SetImageCount(4);
  EXPECT_EQ(p.AVI_FrameCount, 4);
  EXPECT_EQ(p.MEDIAFILE_FrameCount, 4);
  p.SetGetThumbnail(true);
  EXPECT_TRUE(p.RAW_GetExifThumbnail);
  p.SetEnableAdjustOrientation(true);
  EXPECT_TRUE(p.JPEG_EnableAdjustOrientation);
}

// ResetInfo clears per-file extras such as page name and comments but keeps name, type, size,
// palette and BMP version; SetDefaultParams clears more.
TEST_F(Params, ResetInfoKeepsFactsAndSetDefaultsRestores) {
  TIOParamsVals p(nullptr);
  p.FileName = "/x/a.bmp";
  p.FileType = 5;
  p.Width = 10;
  p.SetColorMap({{1, 2, 3}});
  p.BMP_Version = ioBMP_BM;
  p.TIFF_PageName = "page";
  p.GIF_Comments = {"c"};
  p.ResetInfo();
  EXPECT_EQ(p.FileName, "/x/a.bmp");
  EXPECT_EQ(p.FileType, 5);
  EXPECT_EQ(p.Width, 10);
  EXPECT_EQ(p.ColorMapCount(), 1);
  EXPECT_EQ(p.BMP_Version, ioBMP_BM);
  EXPECT_TRUE(p.TIFF_PageName.empty());
  EXPECT_TRUE(p.GIF_Comments.empty());
  p.SetDefaultParams();
  EXPECT_TRUE(p.FileName.empty());
  EXPECT_EQ(p.ColorMapCount(), 0);
  EXPECT_EQ(p.Width, 10);  // no owner: the size stays
  EXPECT_EQ(p.BMP_Version, ioBMP_BM3);
}

// Type 0 gives empty text, type 5 text depends on BMP_Version, and type 21 leaves its brackets
// empty.
TEST_F(Params, FileTypeStr) {
  TIOParamsVals p(nullptr);
  EXPECT_EQ(p.FileTypeStr(), "");
  p.FileType = 5;
  struct Case {
    TIOBMPVersion v;
    const char* text;
  } cases[] = {{ioBMP_BM, "Windows Bitmap (BMP) ver.1"},
               {ioBMP_BM3, "Windows Bitmap (BMP) ver.3"},
               {ioBMP_BMOS2V1, "Windows Bitmap (BMP) OS/2 v.1"},
               {ioBMP_BMOS2V2, "Windows Bitmap (BMP) OS/2 v.2"}};
  for (const auto& c : cases) {
    p.BMP_Version = c.v;
    EXPECT_EQ(p.FileTypeStr(), c.text);
  }
  p.FileType = 3;
  EXPECT_EQ(p.FileTypeStr(), "JPEG Bitmap (JPG)");
  p.FileType = 21;
  EXPECT_EQ(p.FileTypeStr(), "Raw Bitmap ()");
}

// Names match in any case, and tab and DEL inside a name are dropped, but a leading space makes it
// invalid.
TEST_F(Params, GetPropertyByName) {
  FakeOwner owner;
  TIOParamsVals p(&owner);
  p.SetDpiX(72);
  p.SetColorMap({{10, 20, 30}, {1, 2, 3}});
  p.FileType = 5;
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {
      {"dpix", "72"}, {"DpIx", "72"}, {"D\tP\x7fIX", "72"}, {" dpix", "INVALID PROPERTY"},
      {"", "INVALID PROPERTY"}, {"nonsense", "INVALID PROPERTY"}, {"DPIY", "300"},
      {"BitsPerSample", "8"}, {"BMP_VERSION", "1"}, {"bmp_handletransparency", "0"},
      {"ColorMapCount", "2"}, {"COLORMAPITEM0", "30,20,10"}, {"colormapitem1", "3,2,1"},
      {"COLORMAPITEM2", ""}, {"COLORMAPITEM-1", ""}, {"COLORMAPITEM99999999999", ""},
      {"FILETYPESTR", "Windows Bitmap (BMP) ver.3"}, {"ABORTING", "0"},
      {"EXIF_XRESOLUTION", "72"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetProperty(c.name), c.value) << c.name;
  owner.aborting = true;
  // ABORTING is asked of the owner on every read.
  EXPECT_EQ(p.GetProperty("Aborting"), "1");
}

// Unparsable numbers fall back: dpi and size read 1, bitspersample 8, and samplesperpixel 8 rather
// than its previous 4.
TEST_F(Params, SetPropertyParsesWithFallbacks) {
  FakeOwner owner;
  TIOParamsVals p(&owner);
  struct Case {
    const char* name;
    const char* value;
    const char* readBack;
  } cases[] = {
      {"dpix", "96", "96"},           {"DPIX", "abc", "1"},          {"dpiy", "", "1"},
      {"dpiy", "99999999999", "1"},   {"width", "-7", "-7"},         {"HEIGHT", "1e3", "1"},
      {"bitspersample", "x", "8"},    {"samplesperpixel", "4", "4"}, {"samplesperpixel", "?", "8"},
      {"imageindex", "3", "3"},       {"bmp_handletransparency", "1", "1"},
      {"bmp_handletransparency", "true", "1"}, {"bmp_handletransparency", "no", "0"},
      {"bmp_version", "2", "2"},      {"bmp_version", "9", "2"},     {"dpix", " 12", "12"},
      {"dpix", "$10", "16"},
  };
  for (const auto& c : cases) {
    p.SetProperty(c.name, c.value);
    EXPECT_EQ(p.GetProperty(c.name), c.readBack) << c.name << "=" << c.value;
  }
  // The imageindex property goes through the same fan-out as SetImageIndex.
  EXPECT_EQ(p.GIF_ImageIndex, 3);
  p.SetProperty("FileName", "/Home/Ana/Día.bmp\n");
  EXPECT_EQ(p.FileName, "/Home/Ana/Día.bmp");  // case kept, control characters dropped
  // Unknown names are ignored, and COLORMAPCOUNT cannot be set.
  p.SetProperty("no such", "1");
  p.SetProperty("COLORMAPCOUNT", "5");
  EXPECT_EQ(p.ColorMapCount(), 0);
  owner.viewDpi.clear();
  p.SetProperty("DPIX", "50");
  // Setting DPIX by name notifies the owner once, with 'x'.
  EXPECT_EQ(owner.viewDpi, (std::vector<std::pair<char, std::int32_t>>{{'x', 50}}));
}

}  // namespace
}  // namespace ie
