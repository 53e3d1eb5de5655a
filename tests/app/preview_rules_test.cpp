#include <gtest/gtest.h>

#include "app/preview_rules.h"

namespace ie {
namespace {

TEST(PreviewRules, PlacementAnchoredTopLeft) {
  struct Case {
    int w, h, W, H;
  } cases[] = {
      {100, 200, 220, 441},  // portrait: a = 0.5
      {1000, 500, 493, 246}, // landscape
      {10, 10, 441, 441},    // square: enlarged
      {493, 1, 493, 1},      // very wide
      {1, 2000, 0, 441},     // very tall: trunc toward zero
      {2000, 1000, 493, 246},
      {0, 10, 493, 441},     // empty picture: whole client area
      {10, 0, 493, 441},
      {1000, 999, 441, 441}, // wide, but the height limit takes over
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreviewPlacement(c.w, c.h, 493, 441), (TPreviewRect{c.W, c.H})) << c.w << "x" << c.h;
}

TEST(PreviewRules, ErrorBoxFullStop) {
  EXPECT_EQ(ErrorBoxText("Bitmap image is not valid"), "Bitmap image is not valid.");
  EXPECT_EQ(ErrorBoxText("Unknown picture file extension (.)"), "Unknown picture file extension (.)");
  EXPECT_EQ(ErrorBoxText("Done."), "Done.");
  EXPECT_EQ(ErrorBoxText("path/"), "path/.");  // '/' is 47
  EXPECT_EQ(ErrorBoxText("x-"), "x-");         // '-' is 45
  EXPECT_EQ(ErrorBoxText(""), "");
  EXPECT_EQ(ErrorBoxText("Año ñ"), "Año ñ.");
}

}  // namespace
}  // namespace ie
