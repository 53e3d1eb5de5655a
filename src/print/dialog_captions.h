// Which word the print dialog puts on which control, as data: the dialog
// window applies the list that BuildDialogCaptions returns, in order.
#pragma once

#include <string>
#include <vector>

#include "print/msg_language.h"

namespace ie {

enum TIEDialogsMeasureUnit : std::uint8_t {
  ieduInches = 0,
  ieduCm = 1,
  ieduSelectableDefInches = 2,
  ieduSelectableDefCm = 3,
};

bool IsCentimetreUnit(TIEDialogsMeasureUnit Unit);
// A unit the dialog lets the user switch.
bool IsSelectableUnit(TIEDialogsMeasureUnit Unit);

// One text for one control: its caption, or item Item of a list (Item >= 0).
// A list item is replaced in place, so the list's selection stays.
struct TDialogCaption {
  std::string Control;
  int Item = -1;
  std::string Text;

  bool operator==(const TDialogCaption&) const = default;
};

// Control, list item, and the word with the text around it.
struct TCaptionRule {
  const char* Control;
  int Item;
  const char* Before;
  int WordId;
  const char* After;
};

// The form's caption: the title the dialog starts with.
inline constexpr TCaptionRule kTitleCaption = {"fiePrnForm2", -1, "", 91, ""};

// Every caption after the unit captions, in the order they are set. The group
// boxes are framed by blanks, except the measure-units box.
inline constexpr TCaptionRule kWordCaptions[] = {
    {"Label1", -1, "", 30, ""},
    {"Label2", -1, "", 29, ""},
    {"Label3", -1, "", 94, ""},
    {"Label4", -1, "", 95, ""},
    {"GroupBox2", -1, " ", 96, " "},
    {"GroupBox5", -1, " ", 0, " "},
    {"GroupBox3", -1, " ", 97, " "},
    {"ComboBox1", 0, "", 98, ""},
    {"ComboBox1", 1, "", 99, ""},
    {"ComboBox1", 2, "", 100, ""},
    {"ComboBox1", 3, "", 101, ""},
    {"Label5", -1, "", 31, ""},
    {"Label6", -1, "", 32, ""},
    {"GroupBox4", -1, " ", 102, " "},
    {"Label9", -1, "", 103, ""},
    {"Button1", -1, "", 3, ""},
    {"Button2", -1, "", 4, ""},
    {"Button4", -1, "", 104, "..."},
    {"GroupBox6", -1, "", 121, ""},
    {"Label10", -1, "", 122, ""},
    {"ComboBox2", 0, "", 93, ""},
};

TDialogCaption ApplyCaptionRule(const TCaptionRule& Rule, TMsgLanguage Lang);

// The margins box and the width and height unit labels for a unit.
std::vector<TDialogCaption> UnitCaptions(TMsgLanguage Lang, TIEDialogsMeasureUnit Unit);

// All captions the dialog's SetLanguage sets, in order: title, unit captions,
// then the word captions.
std::vector<TDialogCaption> BuildDialogCaptions(TMsgLanguage Lang, TIEDialogsMeasureUnit Unit);

}  // namespace ie
