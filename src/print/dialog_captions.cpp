#include "print/dialog_captions.h"

#include <utility>

namespace ie {

bool IsCentimetreUnit(TIEDialogsMeasureUnit Unit) {
  return Unit == ieduCm || Unit == ieduSelectableDefCm;
}

bool IsSelectableUnit(TIEDialogsMeasureUnit Unit) {
  return Unit == ieduSelectableDefInches || Unit == ieduSelectableDefCm;
}

TDialogCaption ApplyCaptionRule(const TCaptionRule& Rule, TMsgLanguage Lang) {
  // Texts are appended piece by piece here: g++ 12 at -O3 reports a false
  // overlap in the inlined operator+ of a pointer and a string.
  std::string text = Rule.Before;
  text += GetWord(Rule.WordId, Lang);
  text += Rule.After;
  return {Rule.Control, Rule.Item, std::move(text)};
}

std::vector<TDialogCaption> UnitCaptions(TMsgLanguage Lang, TIEDialogsMeasureUnit Unit) {
  // Centimetres have no word of their own.
  const std::string unit = IsCentimetreUnit(Unit) ? "cm" : GetWord(93, Lang);
  std::string margins = " ";
  margins += GetWord(92, Lang);
  margins += " (";
  margins += unit;
  margins += ") ";
  return {
      {"GroupBox1", -1, std::move(margins)},
      {"Label7", -1, unit},
      {"Label8", -1, unit},
  };
}

std::vector<TDialogCaption> BuildDialogCaptions(TMsgLanguage Lang, TIEDialogsMeasureUnit Unit) {
  std::vector<TDialogCaption> out;
  out.push_back(ApplyCaptionRule(kTitleCaption, Lang));
  for (auto& c : UnitCaptions(Lang, Unit)) out.push_back(std::move(c));
  for (const auto& rule : kWordCaptions) out.push_back(ApplyCaptionRule(rule, Lang));
  return out;
}

}  // namespace ie
