/*
 * Checks the format registry that RegisterInternalFormats builds: which format types it holds and
 * in what order, which row an extension resolves to, what capabilities a row carries, and how a
 * row's extension list is indexed and counted. Each test starts from a freshly rebuilt registry
 * and leaves one behind, so rows added or removed in one test cannot reach another.
 */
#include <gtest/gtest.h>

#include "io/file_formats.h"

namespace ie {
namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing before registering leaves only the built-in rows, which the count check in the
    // first test relies on.
    ClearFileFormats();
    RegisterInternalFormats();
  }
  void TearDown() override {
    // Rebuilding afterwards undoes a test's AddFileFormat and RemoveFileFormat calls, such as the
    // type 99 added and the type 5 removed below.
    ClearFileFormats();
    RegisterInternalFormats();
  }
};

TEST_F(Registry, BuiltInRowsInOrderWithoutHdPhotoWithWebP) {
  // The list also fixes the expected count: 26 codes, with WebP placed between 8 and 28.
  const int expected[] = {1, 2, 3, 4, 5, 21, 6, 7, 8, kFileTypeWebP, 28, 9, 10, 11, 12, 16, 13, 14, 17, 18, 19, 20, 24, 25, 26, 27};
  ASSERT_EQ(FileFormatCount(), static_cast<int>(std::size(expected)));
  EXPECT_EQ(FindFileFormatByType(29), nullptr);
  // Registry order shows through extension lookups of shared extensions: add a
  // second row claiming "bmp" and the built-in one still wins.
  auto extra = std::make_unique<TIEFileFormatInfo>();
  extra->FileType = 99;
  extra->Extensions = "BMP;XYZ";
  AddFileFormat(std::move(extra));
  EXPECT_EQ(FindFileFormatByExtension("bmp")->FileType, 5);
  EXPECT_EQ(FindFileFormatByExtension("xyz")->FileType, 99);
  // With the built-in row gone, the "bmp" lookup falls through to the added row 99.
  RemoveFileFormat(5);
  EXPECT_EQ(FindFileFormatByExtension("bmp")->FileType, 99);
  for (int code : expected) {
    if (code == 5) continue;
    EXPECT_NE(FindFileFormatByType(code), nullptr) << code;
  }
}

TEST_F(Registry, LookupByExtension) {
  struct Case {
    const char* ext;
    int type;  // 0: no row
  } cases[] = {
      {".BMP", 5}, {"bmp", 5}, {"Bmp", 5}, {".dib", 5}, {"RLE", 5}, {"bmp.txt", 0}, {"", 0},
      {".", 0},    {"avi", 0}, {"..bmp", 0}, {"tif", 1}, {".JPE", 3}, {"v2", 28}, {"sr2", 20}, {"WEBP", kFileTypeWebP},
  };
  for (const auto& c : cases) {
    const TIEFileFormatInfo* row = FindFileFormatByExtension(c.ext);
    EXPECT_EQ(row ? row->FileType : 0, c.type) << c.ext;
  }
}

TEST_F(Registry, RowsCarryTheirCapabilities) {
  const TIEFileFormatInfo* bmp = FindFileFormatByType(5);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(bmp->FullName, "Windows Bitmap");
  EXPECT_TRUE(bmp->InternalFormat);
  EXPECT_EQ(bmp->DialogPage, PreviewSet(ppBMP));
  EXPECT_TRUE(bmp->ReadFunction && bmp->WriteFunction);
  EXPECT_FALSE(FindFileFormatByType(17)->ReadFunction);
  EXPECT_TRUE(FindFileFormatByType(17)->WriteFunction);
  EXPECT_FALSE(FindFileFormatByType(7)->WriteFunction);
  EXPECT_EQ(FindFileFormatByType(21)->Extensions, "");
}

TEST_F(Registry, ExtensionsByIndex) {
  EXPECT_EQ(GetFileFormatExtension(5, 0), "BMP");
  EXPECT_EQ(GetFileFormatExtension(5, 2), "RLE");
  EXPECT_EQ(GetFileFormatExtension(5, 3), "");
  // A negative index, an index past the end or an unknown type gives an empty string.
  EXPECT_EQ(GetFileFormatExtension(5, -1), "");
  EXPECT_EQ(GetFileFormatExtension(77, 0), "");
  EXPECT_EQ(FileFormatExtensionCount(5), 3);
  EXPECT_EQ(FileFormatExtensionCount(20), 13);
  EXPECT_EQ(FileFormatExtensionCount(21), 0);
  EXPECT_EQ(FileFormatExtensionCount(77), 0);
}

}  // namespace
}  // namespace ie
