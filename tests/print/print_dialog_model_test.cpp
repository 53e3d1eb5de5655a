/*
 * Tests the print dialog's model: the text and choices its controls hold, without any window. It
 * covers loading a stored record into edit texts, a position button and a size index, and saving
 * them back. It also covers reading the values a print uses, stepping and converting edit text
 * between units, and the printed-size, other-side and low-resolution results worked out from an
 * image's pixels and resolution. Numbers are written with the given decimal separator and read
 * with either '.' or ','.
 */
#include "print/print_dialog_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ie {
namespace {

using Edits = std::array<std::string, 7>;

// 10 x 6.667 inches at 300 pixels per inch.
const TDialogImage k3000x2000{3000, 2000, 300, 300};

TEST(PrintDialogModel, LoadsAFreshRecordWithTheImagesNaturalSize) {
  TIOPrintPreviewParams r;
  TPrnFormControls c;
  LoadDialogControls(r, k3000x2000, ieduInches, '.', c);
  // Margins default to 1 and gamma to 1. The size is the image's natural one: 3000 / 300 = 10 and
  // 2000 / 300 = 6.667, three decimals in inches. Position 4 is the centre of the three-by-three
  // grid.
  EXPECT_EQ(c.Edits, (Edits{"1", "1", "1", "1", "10", "6.667", "1"}));
  EXPECT_EQ(c.PositionDown, 4);
  EXPECT_EQ(c.SizeIndex, 1);
  EXPECT_FALSE(c.SizeFieldsShown);

  // In centimetres, and with a decimal comma.
  LoadDialogControls(r, TDialogImage{3000, 2000, 300, 150}, ieduSelectableDefCm, ',', c);
  // 3000 / 300 = 10 in = 25.4 cm; 2000 / 150 = 13.333 in = 33.87 cm, two decimals in centimetres.
  EXPECT_EQ(c.Edits[kEditWidth], "25,4");
  EXPECT_EQ(c.Edits[kEditHeight], "33,87");
}

TEST(PrintDialogModel, LoadsStoredChoicesAndKeepsWhatIsOutOfRange) {
  TIOPrintPreviewParams r;
  r.MarginTop = 0.5;
  r.MarginLeft = 2;
  r.MarginRight = 0.25;
  r.MarginBottom = 1.125;
  r.Position = ppBottomRight;
  r.Size = psSpecifiedSize;
  r.Width = 5;
  r.Height = 3;
  r.Gamma = 2.2;
  TPrnFormControls c;
  LoadDialogControls(r, k3000x2000, ieduInches, '.', c);
  EXPECT_EQ(c.Edits, (Edits{"0.5", "2", "0.25", "1.125", "5", "3", "2.2"}));
  // Bottom right is the last button of the grid, 8; the specified size is list entry 3 and shows
  // its width and height fields.
  EXPECT_EQ(c.PositionDown, 8);
  EXPECT_EQ(c.SizeIndex, 3);
  EXPECT_TRUE(c.SizeFieldsShown);

  // A position outside the grid leaves the button that is down; a size mode
  // outside the list selects nothing and hides nothing.
  r.Position = static_cast<TIOPrintPreviewPosition>(9);
  r.Size = static_cast<TIOPrintPreviewSize>(200);
  LoadDialogControls(r, k3000x2000, ieduInches, '.', c);
  EXPECT_EQ(c.PositionDown, 8);
  EXPECT_EQ(c.SizeIndex, -1);
  EXPECT_TRUE(c.SizeFieldsShown);
}

TEST(PrintDialogModel, SavesNumbersAsTheyStandWithTheirOwnDefaults) {
  TPrnFormControls c;
  c.Edits = {"", "abc", "0,75", "-2", "", "x", "?"};
  c.PositionDown = 6;
  c.SizeIndex = 3;
  TIOPrintPreviewParams r;
  SaveDialogControls(c, '.', r);
  // Empty or non-numeric text takes each field's own default: 1 for margins and gamma, 6 wide and
  // 4 high. A comma is read as the decimal point even when '.' is the separator.
  EXPECT_EQ(r.MarginTop, 1);
  EXPECT_EQ(r.MarginLeft, 1);
  EXPECT_EQ(r.MarginRight, 0.75);
  EXPECT_EQ(r.MarginBottom, -2) << "negative numbers are kept";
  // Button 6 is the bottom row's left.
  EXPECT_EQ(r.Position, ppBottomLeft);
  EXPECT_EQ(r.Size, psSpecifiedSize);
  EXPECT_EQ(r.Width, 6);
  EXPECT_EQ(r.Height, 4);
  EXPECT_EQ(r.Gamma, 1);

  c.Edits = {"0.5", "0.5", "0.5", "0.5", "5", "3", "1.8"};
  SaveDialogControls(c, '.', r);
  EXPECT_EQ(r.Width, 5);
  EXPECT_EQ(r.Height, 3);
  EXPECT_EQ(r.Gamma, 1.8);
  // Any other mode stores no size, whatever the edits hold.
  c.SizeIndex = 1;
  SaveDialogControls(c, '.', r);
  EXPECT_EQ(r.Size, psFitToPage);
  // -1 stands for no stored size.
  EXPECT_EQ(r.Width, -1);
  EXPECT_EQ(r.Height, -1);
}

TEST(PrintDialogModel, ReadsPositionsRowByRow) {
  const struct {
    int down;
    TIEVerticalPos v;
    TIEHorizontalPos h;
  } cases[] = {
      {0, ievpTOP, iehpLEFT},       {1, ievpTOP, iehpCENTER},    {2, ievpTOP, iehpRIGHT},
      {3, ievpCENTER, iehpLEFT},    {4, ievpCENTER, iehpCENTER}, {5, ievpCENTER, iehpRIGHT},
      {6, ievpBOTTOM, iehpLEFT},    {7, ievpBOTTOM, iehpCENTER}, {8, ievpBOTTOM, iehpRIGHT},
  };
  // The button number is 3 x row + column, with rows counted from the top.
  for (const auto& t : cases) {
    TPrnFormControls c;
    c.PositionDown = t.down;
    const TPrintValues v = ReadPrintValues(c, ieduInches, '.');
    EXPECT_EQ(v.VerticalPos, t.v) << t.down;
    EXPECT_EQ(v.HorizontalPos, t.h) << t.down;
  }
}

TEST(PrintDialogModel, ReadsTextThatIsNoNumberWithThePrintDefaults) {
  TPrnFormControls c;
  c.Edits = {"", "0.5", "abc", "2,5", "", "0", "gamma"};
  c.SizeIndex = -1;
  // Reading for print differs from saving: text that is no number gives 0 for a margin, and 1 for
  // width and gamma.
  TPrintValues v = ReadPrintValues(c, ieduInches, '.');
  EXPECT_EQ(v.MarginTop, 0) << "an empty margin previews as 0";
  EXPECT_EQ(v.MarginLeft, 0.5);
  EXPECT_EQ(v.MarginRight, 0);
  EXPECT_EQ(v.MarginBottom, 2.5);
  EXPECT_EQ(v.SpecWidth, 1);
  EXPECT_EQ(v.SpecHeight, 0.001) << "exactly 0 becomes a thousandth of an inch";
  EXPECT_EQ(v.Gamma, 1);
  EXPECT_EQ(v.Size, iesFITTOPAGE) << "no selection";

  c.Edits[kEditWidth] = "";
  c.SizeIndex = 3;
  v = ReadPrintValues(c, ieduCm, '.');
  // An empty width is 1 unit, and 1 cm is 1 / 2.54 inch.
  EXPECT_DOUBLE_EQ(v.SpecWidth, 1 / 2.54) << "1 unit when no number";
  EXPECT_EQ(v.Size, iesSPECIFIEDSIZE);
}

TEST(PrintDialogModel, EachLengthIsReadFromItsOwnEditInItsUnit) {
  // Six different lengths, so that a length read from another edit, or not
  // converted, shows; gamma has no unit.
  const struct {
    int edit;
    const char* text;
    double number;
    double TPrintValues::*value;
  } lengths[] = {
      {kEditTop, "1.27", 1.27, &TPrintValues::MarginTop},
      {kEditLeft, "2.54", 2.54, &TPrintValues::MarginLeft},
      {kEditRight, "3.81", 3.81, &TPrintValues::MarginRight},
      {kEditBottom, "5.08", 5.08, &TPrintValues::MarginBottom},
      {kEditWidth, "6.35", 6.35, &TPrintValues::SpecWidth},
      {kEditHeight, "7.62", 7.62, &TPrintValues::SpecHeight},
  };
  TPrnFormControls c;
  for (const auto& l : lengths) c.Edits[l.edit] = l.text;
  c.Edits[kEditGamma] = "0.5";
  for (const TIEDialogsMeasureUnit unit :
       {ieduInches, ieduCm, ieduSelectableDefInches, ieduSelectableDefCm}) {
    // Lengths come back in inches, so centimetre units divide by 2.54: 2.54 cm is 1 inch.
    const double factor = unit == ieduCm || unit == ieduSelectableDefCm ? 2.54 : 1;
    const TPrintValues v = ReadPrintValues(c, unit, '.');
    for (const auto& l : lengths)
      EXPECT_DOUBLE_EQ(v.*l.value, l.number / factor) << "Edit" << l.edit + 1 << ", unit " << unit;
    EXPECT_EQ(v.Gamma, 0.5);
  }
}

TEST(PrintDialogModel, StepsStopAtZero) {
  const struct {
    const char* text;
    bool up;
    double step;
    const char* want;
  } cases[] = {
      {"1", true, 0.01, "1.01"},  {"1", false, 0.01, "0.99"},   {"0.005", false, 0.01, "0"},
      {"", true, 0.01, "0.01"},   {"0.05", false, 0.1, "0"},    {"no", true, 0.1, "0.1"},
      {"-3", true, 0.01, "0"},    {"9.999", true, 0.01, "10.01"}, {"2,5", true, 0.1, "2.6"},
  };
  // Results stop at 0: 0.005 down by 0.01 and -3 up both give 0. Text that is no number counts as
  // 0, and 9.999 + 0.01 = 10.009 is shown as 10.01.
  for (const auto& t : cases)
    EXPECT_EQ(StepEditText(t.text, t.up, t.step, '.'), t.want) << t.text << (t.up ? " up" : " down");
}

TEST(PrintDialogModel, UnitRoundTripsAccumulateTheRounding) {
  EXPECT_EQ(SelectableUnit(0), ieduSelectableDefInches);
  EXPECT_EQ(SelectableUnit(1), ieduSelectableDefCm);
  // -1 gives centimetres, as 1 does.
  EXPECT_EQ(SelectableUnit(-1), ieduSelectableDefCm);
  EXPECT_EQ(ConvertLengthText("1", ieduSelectableDefInches, '.'), "2.54");
  EXPECT_EQ(ConvertLengthText("2.54", ieduSelectableDefCm, '.'), "1");
  // From inches to centimetres, 6.667 x 2.54 = 16.934 shows as 16.93. Back again, 16.93 / 2.54 =
  // 6.6654 shows as 6.665, so a round trip loses the last digit.
  EXPECT_EQ(ConvertLengthText("6.667", ieduSelectableDefInches, '.'), "16.93");
  EXPECT_EQ(ConvertLengthText("16.93", ieduSelectableDefCm, '.'), "6.665");
  // Empty text converts as 0, written with the given separator.
  EXPECT_EQ(ConvertLengthText("", ieduSelectableDefInches, ','), "0");
  EXPECT_EQ(ConvertLengthText("1,5", ieduSelectableDefInches, ','), "3,81");
}

TEST(PrintDialogModel, PrintedSizeInTheUnitAndTheLanguage) {
  // 3000 x 2000 pixels printed 10 x 6.667 inches.
  const TInchRect printed{1, 1, 10, 20.0 / 3};
  // The rect's last two values are the printed width and height. 3000 / 10 and 2000 / 6.667 both
  // give 300, so a single resolution is named.
  EXPECT_EQ(PrintedSizeText(printed, 3000, 2000, ieduInches, msEnglish, '.'),
            "10 × 6.667 inches at 300 pixels per inch");
  EXPECT_EQ(PrintedSizeText(printed, 3000, 2000, ieduSelectableDefCm, msEnglish, '.'),
            "25.4 × 16.93 cm at 300 pixels per inch");
  EXPECT_EQ(PrintedSizeText(printed, 3000, 2000, ieduInches, msSpanish, ','),
            "10 × 6,667 pulgadas (300 dpi)");
  // Stretched: two resolutions.
  EXPECT_EQ(PrintedSizeText(TInchRect{0, 0, 10, 10}, 3000, 2000, ieduInches, msEnglish, '.'),
            "10 × 10 inches at 300 × 200 pixels per inch");
  // Zero width gives no text.
  EXPECT_EQ(PrintedSizeText(TInchRect{0, 0, 0, 10}, 3000, 2000, ieduInches, msEnglish, '.'), "");
}

}  // namespace
}  // namespace ie

namespace ie {
namespace {

// Typing one side with the shape kept gives the other from the picture's
// printed proportions, its resolution included; nothing for text that is
// no positive size.
TEST(PrintDialogModel, OtherSideKeepsThePicturesShape) {
  const TDialogImage photo{3000, 2000, 300, 300};
  const TDialogImage tallPixels{1000, 1000, 200, 100};  // 5 x 10 inches
  struct Case {
    TDialogImage Image;
    std::string Typed;
    bool Width;
    char Sep;
    std::string Other;
  } cases[] = {
      {photo, "6", true, '.', "4"},       {photo, "4", false, '.', "6"},
      {photo, "10,16", true, ',', "6,773"}, {tallPixels, "2", true, '.', "4"},
      {tallPixels, "2", false, '.', "1"}, {photo, "", true, '.', ""},
      {photo, "-3", true, '.', ""},       {photo, "0", false, '.', ""},
      {TDialogImage{0, 2000, 300, 300}, "6", true, '.', ""},
  };
  // The photo prints 10 x 6.667 in, so 6 wide gives 6 x 2000 / 3000 = 4 high, and 10.16 wide gives
  // 6.7733, shown as 6,773. tallPixels prints 5 x 10 in, so 2 wide gives 4 high and 2 high gives 1
  // wide. Empty, negative or zero text, or an image of no width, gives empty text.
  for (const Case& c : cases)
    EXPECT_EQ(OtherSideText(c.Typed, c.Width, c.Image, c.Sep), c.Other) << c.Typed << (c.Width ? " wide" : " high");
}

TEST(PrintDialogModel, LowResolutionIsBelow150PixelsPerInchEitherWay) {
  // The threshold is 150: 3000 / 20 = 150 and 2000 / 13.33 ≈ 150.04 are not low. 3000 / 20.1 ≈
  // 149.3 and 2000 / 14 ≈ 142.9 are, and either side alone is enough.
  EXPECT_FALSE(PrintsAtLowResolution(TInchRect{0, 0, 10, 6.667}, 3000, 2000));
  EXPECT_FALSE(PrintsAtLowResolution(TInchRect{0, 0, 20, 13.33}, 3000, 2000));
  EXPECT_TRUE(PrintsAtLowResolution(TInchRect{0, 0, 20.1, 4}, 3000, 2000));
  EXPECT_TRUE(PrintsAtLowResolution(TInchRect{0, 0, 4, 14}, 3000, 2000));
  EXPECT_FALSE(PrintsAtLowResolution(TInchRect{0, 0, 0, 0}, 3000, 2000)) << "nothing prints";
}

}  // namespace
}  // namespace ie
