/*
 * Checks MakeGammaTable, whose entry i is 255·(i/255)^(1/gamma) rounded to the nearest level, and
 * GammaCorrects. For example, gamma 2 at 128 gives 255·√(128/255) ≈ 180.7, so 181; gamma 0.5 at
 * 128 gives 64.25, so 64.
 */
#include "print/gamma_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ie {
namespace {

TEST(GammaTable, KnownEntries) {
  struct Case {
    double gamma;
    int i, want;
  };
  const Case cases[] = {{2, 1, 16},   {2, 128, 181}, {0.5, 128, 64}, {2, 0, 0},
                        {2, 255, 255}, {0.5, 0, 0},   {0.5, 255, 255}, {1e-9, 254, 0},
                        {1e9, 1, 255}, {0.5, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(MakeGammaTable(c.gamma)[c.i], c.want) << c.gamma << " at " << c.i;
}

TEST(GammaTable, EveryEntryIsTheNearestLevel) {
  const TGammaTable t = MakeGammaTable(2);
  for (int i = 0; i < 256; ++i) {
    const double v = 255.0 * std::sqrt(i / 255.0);
    EXPECT_LE(std::abs(t[i] - v), 0.5) << i;
  }
  const TGammaTable id = MakeGammaTable(1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(id[i], i);
}

TEST(GammaTable, WhichGammasCorrect) {
  EXPECT_FALSE(GammaCorrects(1));
  EXPECT_FALSE(GammaCorrects(0));
  EXPECT_FALSE(GammaCorrects(-2));
  EXPECT_FALSE(GammaCorrects(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(GammaCorrects(2));
  // Gamma 0.999 still corrects, while 1, zero, negative values and NaN do not.
  EXPECT_TRUE(GammaCorrects(0.999));
}

}  // namespace
}  // namespace ie
