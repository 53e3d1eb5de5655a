/*
 * Checks two helpers for number edit boxes. TolerantStrToFloat reads a number written with either
 * '.' or ',' as its decimal mark and gives back the caller's default for any text that is no
 * number in either form. FormatDialogNumber writes a value to four significant digits with a given
 * mark, or with the locale's when none is given. The locale test sets LC_ALL through ScopedEnv so
 * that DecimalSeparator follows it. The last test converts a length back and forth through the
 * edit box's text and traces the rounding each step adds.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/temp_dir.h"
#include "platform/locale.h"
#include "print/tolerant_float.h"

namespace ie {
namespace {

using test::ScopedEnv;

constexpr double kDef = -7;  // a default no case produces by itself

TEST(TolerantStrToFloat, ReadsWithEitherSeparator) {
  const struct {
    const char* text;
    char sep;
    double expected;
  } cases[] = {
      {"2.5", '.', 2.5},      {"2,5", '.', 2.5},       {"2,5", ',', 2.5},      {"2.5", ',', 2.5},
      {"-1.5e3", '.', -1500}, {"+.5", '.', 0.5},       {"5.", '.', 5},         {"1E+2", ',', 100},
      {"2,5e1", '.', 25},     {"  2.5  ", '.', 2.5},   {"007", '.', 7},        {"-0,25", ',', -0.25},
      {"1e-999", '.', 0},     {"0e99999", '.', 0},     {"1e-99999999999999999999", '.', 0},
      // Not numbers in any form: the default.
      {"abc", '.', kDef},     {"", '.', kDef},         {" ", '.', kDef},       {"1,234.5", '.', kDef},
      {"1.234,5", ',', kDef}, {"1.2.3", '.', kDef},    {"1e", '.', kDef},      {"e5", '.', kDef},
      {".", '.', kDef},       {"-", '.', kDef},        {"inf", '.', kDef},     {"nan", '.', kDef},
      {"0x10", '.', kDef},    {"1 000", '.', kDef},    {"2.5x", '.', kDef},    {"1e999", '.', kDef},
      {"-1e999", ',', kDef},  {"1e99999999999999999999", '.', kDef},         {"\t2.5", '.', kDef},
  };
  // Spaces around the number are skipped, but a leading tab is not. A value too small for a double
  // reads as 0, while one too large, such as 1e999, gives the default. Text holding both marks,
  // such as "1,234.5", also gives the default, so digit grouping is never read.
  for (const auto& c : cases)
    EXPECT_EQ(TolerantStrToFloat(c.text, kDef, c.sep), c.expected) << "'" << c.text << "' sep " << c.sep;

  // Long inputs are read whole, not cut short.
  EXPECT_EQ(TolerantStrToFloat("1" + std::string(300, '0'), kDef, '.'), 1e300);
  // A 1 followed by 400 zeros is 1e400, past the double range, so it fails like 1e999.
  EXPECT_EQ(TolerantStrToFloat("1" + std::string(400, '0'), kDef, '.'), kDef);
  // Four hundred zeros after the point underflow to 0 rather than failing.
  EXPECT_EQ(TolerantStrToFloat("0." + std::string(400, '0') + "1", kDef, '.'), 0);
}

TEST(TolerantStrToFloat, UsesTheLocaleSeparator) {
  {
    // The German setting lives only in this block; the C locale below is set after the block
    // closes.
    ScopedEnv env("LC_ALL", "de_DE.UTF-8");
    ASSERT_EQ(DecimalSeparator(), ',');
    // With no mark given, the locale's comma is used, and a point is still accepted.
    EXPECT_EQ(TolerantStrToFloat("2,5", kDef), 2.5);
    EXPECT_EQ(TolerantStrToFloat("2.5", kDef), 2.5);
    EXPECT_EQ(FormatDialogNumber(2.5), "2,5");
  }
  ScopedEnv env("LC_ALL", "C");
  ASSERT_EQ(DecimalSeparator(), '.');
  EXPECT_EQ(TolerantStrToFloat("2,5", kDef), 2.5);
  EXPECT_EQ(FormatDialogNumber(2.5), "2.5");
}

TEST(FormatDialogNumber, FourSignificantDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1, "1"},           {6.666666, "6.667"},   {2.54, "2.54"},        {0.05, "0.05"},
      {1234, "1234"},     {1234.5, "1235"},      {0.1 + 0.2, "0.3"},    {-0.01, "-0.01"},
      {9.99951, "10"},    {0.00001, "0.00001"},  {0.000001, "1E-0006"}, {12345, "1.235E0004"},
      {0, "0"},           {1.0625, "1.063"},     {-1.0625, "-1.063"},   {0.99996, "1"},
  };
  // Trailing zeros are dropped, and rounding can carry into a new digit: 9.99951 gives "10".
  // Values outside the plain range switch to exponent form with four exponent digits, as in
  // "1E-0006" and "1.235E0004".
  for (const auto& c : cases) EXPECT_EQ(FormatDialogNumber(c.value, '.'), c.text) << c.value;
  EXPECT_EQ(FormatDialogNumber(6.666666, ','), "6,667");
}

TEST(FormatDialogNumber, UnitSwitchesAccumulateTheRounding) {
  // Inches to centimetres and back, each step through the edit box's text.
  auto viaText = [](const std::string& text, double factor) {
    return FormatDialogNumber(TolerantStrToFloat(text, 0, '.') * factor, '.');
  };
  const struct {
    const char* inches;
    const char* cm;
    const char* back;
  } cases[] = {{"1", "2.54", "1"}, {"6.667", "16.93", "6.665"}, {"0.5", "1.27", "0.5"}};
  for (const auto& c : cases) {
    // 6.667 in times 2.54 is 16.934 cm, shown as "16.93".
    const std::string cm = viaText(c.inches, 2.54);
    EXPECT_EQ(cm, c.cm);
    // The factor is 1/2.54. 16.93 cm divided by 2.54 is 6.66535, shown as "6.665", so one round
    // trip loses 0.002 in.
    EXPECT_EQ(viaText(cm, 0.3937007874015748), c.back);
  }
}

}  // namespace
}  // namespace ie
