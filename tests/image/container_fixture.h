// Shared set-up of the container tests: the process-wide settings are
// restored after each test, and temporary pixel files go to a private folder
// so that a test can see every file the container leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "image/iememory.h"
#include "image/iesettings.h"

namespace ie {
inline void PrintTo(TIELocation l, std::ostream* os) { *os << "location " << int(l); }
}  // namespace ie

namespace ie::test {

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fSaved = IEGlobalSettings();
    fSavedLimit = IEMaxBlockSize();
    IEGlobalSettings().TempFolder = fTemp.Path().string();
  }
  void TearDown() override {
    IEGlobalSettings() = fSaved;
    IEMaxBlockSize() = fSavedLimit;
  }

  // Names of the files in the private temporary folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(fTemp.Path())) names.push_back(e.path().filename().string());
    return names;
  }

  TempDir fTemp;
  TIEGlobalSettings fSaved;
  std::int64_t fSavedLimit = -1;
};

// A container holding an image in the given location.
inline std::unique_ptr<TIEBitmap> MakeIn(TIELocation loc, std::int32_t w, std::int32_t h, TIEPixelFormat pf) {
  auto bmp = std::make_unique<TIEBitmap>();
  if (loc == ieFile) bmp->MinFileSize = 0;
  if (loc == ieTBitmap) bmp->SetLocation(ieTBitmap);
  EXPECT_TRUE(bmp->Allocate(w, h, pf));
  EXPECT_EQ(bmp->Location(), loc);
  return bmp;
}


// Writes a pattern that differs in every byte of every row (padding included).
inline void WritePattern(TIEBitmap& bmp, int seed) {
  const std::int32_t len = bmp.RowLen();
  for (std::int32_t r = 0; r < bmp.Height(); ++r) {
    std::uint8_t* row = bmp.GetScanLine(r);
    for (std::int32_t i = 0; i < len; ++i) row[i] = static_cast<std::uint8_t>(r * 31 + i * 7 + seed);
  }
}

// Every row of the image, top first, RowLen bytes each.
inline std::vector<std::uint8_t> Rows(TIEBitmap& bmp) {
  std::vector<std::uint8_t> out;
  const std::int32_t len = bmp.RowLen();
  for (std::int32_t r = 0; r < bmp.Height(); ++r) {
    const std::uint8_t* row = bmp.GetScanLine(r);
    out.insert(out.end(), row, row + len);
  }
  return out;
}

inline const char* LocationName(TIELocation l) {
  switch (l) {
    case ieMemory: return "Memory";
    case ieFile: return "File";
    case ieTBitmap: return "TBitmap";
  }
  return "?";
}

}  // namespace ie::test
