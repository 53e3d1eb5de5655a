/*
 * Moves print settings between the dialog's text controls and the stored preview parameters, and
 * works out the values a print uses. LoadDialogControls and SaveDialogControls are a pair: one
 * fills the edits from the parameters, the other reads them back. ReadPrintValues reads the same
 * edits into inches for printing. The other functions serve the dialog's controls: the step
 * buttons, switching units, the printed-size line, keeping width and height in proportion, and the
 * low-resolution warning. All text is parsed with TolerantStrToFloat, so unreadable text takes the
 * default given with each field.
 */
#include "print/print_dialog_model.h"

#include <algorithm>
#include <cmath>

#include "print/dialog_notes.h"
#include "print/tolerant_float.h"

namespace ie {

// Lengths are kept in inches and multiplied by this factor for display, so 2.54 turns inches into
// centimetres.
double MeasureFactor(TIEDialogsMeasureUnit Unit) { return IsCentimetreUnit(Unit) ? 2.54 : 1.0; }

void LoadDialogControls(const TIOPrintPreviewParams& R, const TDialogImage& Image,
                        TIEDialogsMeasureUnit Unit, char DecimalSep, TPrnFormControls& C) {
  auto fmt = [DecimalSep](double v) { return FormatDialogNumber(v, DecimalSep); };
  C.Edits[kEditTop] = fmt(R.MarginTop);
  C.Edits[kEditLeft] = fmt(R.MarginLeft);
  C.Edits[kEditRight] = fmt(R.MarginRight);
  C.Edits[kEditBottom] = fmt(R.MarginBottom);
  // A position past the last grid cell leaves the control as it was.
  if (R.Position <= ppBottomRight) C.PositionDown = R.Position;
  // Size values past psSpecifiedSize show as no selection (−1).
  C.SizeIndex = R.Size <= psSpecifiedSize ? R.Size : -1;
  // Loading only ever reveals the size fields; the size list hides them.
  if (R.Size == psSpecifiedSize) C.SizeFieldsShown = true;
  const double factor = MeasureFactor(Unit);
  // A resolution of 0 gives an infinite natural size, shown as "INF".
  C.Edits[kEditWidth] = fmt(R.Width > 0 ? R.Width
                                        : Image.Width / Image.DpiX * factor);
  C.Edits[kEditHeight] = fmt(
      R.Height > 0 ? R.Height : Image.Height / Image.DpiY * factor);
  C.Edits[kEditGamma] = fmt(R.Gamma);
}

void SaveDialogControls(const TPrnFormControls& C, char DecimalSep, TIOPrintPreviewParams& R) {
  auto num = [&](int edit, double def) { return TolerantStrToFloat(C.Edits[edit], def, DecimalSep); };
  R.MarginTop = num(kEditTop, 1);
  R.MarginLeft = num(kEditLeft, 1);
  R.MarginRight = num(kEditRight, 1);
  R.MarginBottom = num(kEditBottom, 1);
  // Both list indexes go back cast as they stand, with no range check.
  R.Position = static_cast<TIOPrintPreviewPosition>(C.PositionDown);
  R.Size = static_cast<TIOPrintPreviewSize>(C.SizeIndex);
  if (R.Size == psSpecifiedSize) {
    // Unreadable text gives a 6 × 4 size.
    R.Width = num(kEditWidth, 6);
    R.Height = num(kEditHeight, 4);
  } else {
    // The next dialog then shows the natural size of whatever image it gets.
    R.Width = -1;
    R.Height = -1;
  }
  R.Gamma = num(kEditGamma, 1);
}

TPrintValues ReadPrintValues(const TPrnFormControls& C, TIEDialogsMeasureUnit Unit,
                             char DecimalSep) {
  auto num = [&](int edit, double def) { return TolerantStrToFloat(C.Edits[edit], def, DecimalSep); };
  TPrintValues v;
  // The position index runs row by row over a 3 × 3 grid: 5 is row 1, column 2, so centred
  // vertically and on the right.
  const int row = C.PositionDown / 3, column = C.PositionDown % 3;
  v.VerticalPos = row == 0 ? ievpTOP : row == 2 ? ievpBOTTOM : ievpCENTER;
  v.HorizontalPos = column == 0 ? iehpLEFT : column == 2 ? iehpRIGHT : iehpCENTER;
  // A size index outside 0 to 3, including −1, prints fit to page.
  v.Size = C.SizeIndex >= 0 && C.SizeIndex <= 3 ? static_cast<TIESize>(C.SizeIndex) : iesFITTOPAGE;
  const double factor = MeasureFactor(Unit);
  // Dividing by the factor turns centimetres back into inches: 2.54 becomes 1.
  v.MarginLeft = num(kEditLeft, 0) / factor;
  v.MarginTop = num(kEditTop, 0) / factor;
  v.MarginRight = num(kEditRight, 0) / factor;
  v.MarginBottom = num(kEditBottom, 0) / factor;
  v.SpecWidth = num(kEditWidth, 1) / factor;
  // A zero width becomes a thousandth of an inch.
  if (v.SpecWidth == 0) v.SpecWidth = 0.001;
  v.SpecHeight = num(kEditHeight, 1) / factor;
  if (v.SpecHeight == 0) v.SpecHeight = 0.001;
  v.Gamma = num(kEditGamma, 1);
  return v;
}

std::string StepEditText(const std::string& Text, bool Up, double Step, char DecimalSep) {
  double value = TolerantStrToFloat(Text, 0, DecimalSep);
  value = Up ? value + Step : value - Step;
  // The result never goes below zero: stepping "0.5" down by 1 gives "0".
  return FormatDialogNumber(std::max(0.0, value), DecimalSep);
}

TIEDialogsMeasureUnit SelectableUnit(int ItemIndex) {
  // Item 0 is inches and any other item is centimetres.
  return ItemIndex != 0 ? ieduSelectableDefCm : ieduSelectableDefInches;
}

std::string ConvertLengthText(const std::string& Text, TIEDialogsMeasureUnit From,
                              char DecimalSep) {
  // The factor converts from the From unit to the other one: 10 cm becomes about 3.937 inches, and
  // 1 inch becomes 2.54 cm.
  const double factor = From == ieduSelectableDefCm ? 0.3937007874015748 : 2.54;
  return FormatDialogNumber(TolerantStrToFloat(Text, 0, DecimalSep) * factor, DecimalSep);
}

std::string PrintedSizeText(const TInchRect& Printed, std::int32_t ImageWidth,
                            std::int32_t ImageHeight, TIEDialogsMeasureUnit Unit,
                            TMsgLanguage Lang, char DecimalSep) {
  // Also false for NaN.
  if (!(Printed.Width > 0 && Printed.Height > 0)) return "";
  auto fmt = [DecimalSep](double v) { return FormatDialogNumber(v, DecimalSep); };
  const double inchesX = Printed.Width, inchesY = Printed.Height;
  const double factor = MeasureFactor(Unit);
  // Pixels over inches printed: 3000 pixels across 10 inches is 300. Equal values show once,
  // otherwise as "x × y".
  const std::string ppiX = fmt(ImageWidth / inchesX), ppiY = fmt(ImageHeight / inchesY);
  const std::string ppi = ppiX == ppiY ? ppiX : ppiX + " × " + ppiY;
  // msSystem resolves to the system's language before any word is looked up.
  const TMsgLanguage lang = Lang == msSystem ? CurrentSystemMsgLanguage() : Lang;
  const std::string unit = IsCentimetreUnit(Unit) ? "cm" : GetWord(93, lang);
  const std::string size = fmt(inchesX * factor) + " × " + fmt(inchesY * factor) + " " + unit;
  // The word table has no phrase for the resolution; other languages get
  // its abbreviation.
  if (lang == msEnglish) return size + " at " + ppi + " pixels per inch";
  return size + " (" + ppi + " " + GetWord(143, lang) + ")";
}

std::string OtherSideText(const std::string& Typed, bool WidthTyped, const TDialogImage& Image,
                          char DecimalSep) {
  const double side = TolerantStrToFloat(Typed, 0, DecimalSep);
  if (!(side > 0) || !std::isfinite(side) || Image.Width <= 0 || Image.Height <= 0 || !(Image.DpiX > 0) ||
      !(Image.DpiY > 0))
    return "";
  // The other side keeps the image's shape. A 3000 × 2000 pixel image at 300 dpi is 10 by about
  // 6.67 inches, so a typed width of 15 gives a height of 10.
  const double across = Image.Width / Image.DpiX, down = Image.Height / Image.DpiY;
  return FormatDialogNumber(WidthTyped ? side * down / across : side * across / down, DecimalSep);
}

bool PrintsAtLowResolution(const TInchRect& Printed, std::int32_t ImageWidth, std::int32_t ImageHeight) {
  if (!(Printed.Width > 0 && Printed.Height > 0)) return false;
  // It warns when either direction falls below kLowResolutionPpi. A size that is not positive, or
  // is NaN, never warns.
  return ImageWidth / Printed.Width < kLowResolutionPpi || ImageHeight / Printed.Height < kLowResolutionPpi;
}

}  // namespace ie
