#include "print/dialog_captions.h"

namespace ie {

bool IsCentimetreUnit(TIEDialogsMeasureUnit Unit) {
  return Unit == ieduCm || Unit == ieduSelectableDefCm;
}

TDialogCaption ApplyCaptionRule(const TCaptionRule& Rule, TMsgLanguage Lang) {
  return {Rule.Control, Rule.Item, Rule.Before + GetWord(Rule.WordId, Lang) + Rule.After};
}

std::vector<TDialogCaption> UnitCaptions(TMsgLanguage Lang, TIEDialogsMeasureUnit Unit) {
  // Centimetres have no word of their own.
  const std::string unit = IsCentimetreUnit(Unit) ? "cm" : GetWord(93, Lang);
  return {
      {"GroupBox1", -1, " " + GetWord(92, Lang) + " (" + unit + ") "},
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
