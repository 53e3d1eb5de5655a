// What the print preview dialog decides, as plain data: which values its
// controls take from the settings record and give back to it, how their
// texts become the numbers of a print, the steps of its up-down buttons and
// the unit conversion. The dialog window only mirrors this into widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "print/dialog_captions.h"
#include "print/print_layout.h"
#include "print/print_preview_params.h"

namespace ie {

// The controls of the dialog that hold a value.
struct TPrnFormControls {
  // Edit1 to Edit7: top, left, right and bottom margins, specified width and
  // height, gamma.
  std::array<std::string, 7> Edits{"1", "1", "1", "1", "6", "4", "1"};
  // The position button that is down, 0 (SpeedButton1) to 8 (SpeedButton9).
  int PositionDown = ppCenter;
  // ComboBox1's selected item; -1 when none is selected.
  int SizeIndex = -1;
  // Label5 to Label8, Edit5, Edit6, UpDown5 and UpDown6 enabled and shown.
  bool SizeFieldsShown = false;
};

// Edit indices.
enum : int { kEditTop = 0, kEditLeft, kEditRight, kEditBottom, kEditWidth, kEditHeight, kEditGamma };

// 2.54 for a centimetre unit, 1 for inches: lengths in the edits divided by
// it are inches.
double MeasureFactor(TIEDialogsMeasureUnit Unit);

// What the dialog knows of the image: pixels and resolution.
struct TDialogImage {
  std::int32_t Width = 0, Height = 0;
  double DpiX = 0, DpiY = 0;  // exact, as the page lays the image out
};

// The controls filled from the record. Position values outside 0..8 keep the
// button that is down; a size mode outside 0..3 selects nothing. A width or
// height of 0 or less shows the image's natural size in the unit.
void LoadDialogControls(const TIOPrintPreviewParams& R, const TDialogImage& Image,
                        TIEDialogsMeasureUnit Unit, char DecimalSep, TPrnFormControls& C);

// The record filled from the controls, numbers as they stand (no unit
// conversion). Text that is no number stores 1 for a margin, 6 and 4 for the
// specified size and 1 for gamma; outside "Specified size" no size is stored.
void SaveDialogControls(const TPrnFormControls& C, char DecimalSep, TIOPrintPreviewParams& R);

// The arguments of a print or a preview, lengths in inches.
struct TPrintValues {
  double MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  TIEVerticalPos VerticalPos = ievpCENTER;
  TIEHorizontalPos HorizontalPos = iehpCENTER;
  TIESize Size = iesFITTOPAGE;
  double SpecWidth = 0, SpecHeight = 0;
  double Gamma = 1;
};

// The controls read for a print or a preview: margins that are no number
// count as 0, a specified size that is no number as 1 unit and one of
// exactly 0 as 0.001 inch, gamma that is no number as 1.
TPrintValues ReadPrintValues(const TPrnFormControls& C, TIEDialogsMeasureUnit Unit,
                             char DecimalSep);

// An up-down click on an edit: its number (0 when it is none) plus or minus
// the step, not below 0, formatted again.
std::string StepEditText(const std::string& Text, bool Up, double Step, char DecimalSep);

// The unit the measure-units list selects: item 0 inches, any other cm.
TIEDialogsMeasureUnit SelectableUnit(int ItemIndex);

// A length's text converted from the unit `From` to the other selectable
// unit, formatted again; text that is no number counts as 0.
std::string ConvertLengthText(const std::string& Text, TIEDialogsMeasureUnit From,
                              char DecimalSep);

// The printed size and the resolution the image prints at, for the tooltip
// of the preview: "10 × 6.667 inches at 300 pixels per inch". English words
// unless Lang has them; nothing when the image does not print.
std::string PrintedSizeText(const TInchRect& Printed, std::int32_t ImageWidth,
                            std::int32_t ImageHeight, TIEDialogsMeasureUnit Unit,
                            TMsgLanguage Lang, char DecimalSep);

// With the picture's shape kept: the other side of the specified size when
// one side is typed (`widthTyped`: the width), from the picture's printed
// proportions (pixels over resolution), formatted; "" when the typed text is
// no positive number or the picture has no size.
std::string OtherSideText(const std::string& Typed, bool WidthTyped, const TDialogImage& Image,
                          char DecimalSep);

// Whether the picture prints at fewer pixels per inch, across or down, than
// a sharp print needs (kLowResolutionPpi).
bool PrintsAtLowResolution(const TInchRect& Printed, std::int32_t ImageWidth, std::int32_t ImageHeight);

}  // namespace ie
