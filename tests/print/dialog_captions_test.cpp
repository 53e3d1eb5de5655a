/*
 * Checks the print dialog's captions: the full list in English and Spanish, the three captions
 * that depend on the measure unit for several units and languages, and the Polish row used when
 * the system language is taken from the locale. Expected builds each list in the order
 * BuildDialogCaptions must return it. That order is the title, the margins box and two unit
 * labels, then the 21 fixed controls, with an item index for each combo box entry.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/locale.h"
#include "print/dialog_captions.h"
#include "print/msg_language.h"

namespace ie {

// gtest finds this printer by argument-dependent lookup because it sits in namespace ie, so a
// failed comparison shows Control[Item] "Text" rather than raw bytes.
void PrintTo(const TDialogCaption& c, std::ostream* os) {
  *os << c.Control << "[" << c.Item << "] \"" << c.Text << "\"";
}

namespace {

using Captions = std::vector<TDialogCaption>;

// Builds the four unit-dependent captions first, then pairs each entry of `rest` with the control
// at the same position in kControls.
Captions Expected(const char* title, const char* margins, const char* unit,
                  const std::vector<const char*>& rest) {
  // Item -1 stands for a control's own caption. ComboBox1 contributes items 0 to 3 and ComboBox2
  // only item 0, giving 21 entries.
  static const std::pair<const char*, int> kControls[] = {
      {"Label1", -1},    {"Label2", -1},    {"Label3", -1},    {"Label4", -1},    {"GroupBox2", -1},
      {"GroupBox5", -1}, {"GroupBox3", -1}, {"ComboBox1", 0},  {"ComboBox1", 1},  {"ComboBox1", 2},
      {"ComboBox1", 3},  {"Label5", -1},    {"Label6", -1},    {"GroupBox4", -1}, {"Label9", -1},
      {"Button1", -1},   {"Button2", -1},   {"Button4", -1},   {"GroupBox6", -1}, {"Label10", -1},
      {"ComboBox2", 0},
  };
  // Both Label7 and Label8 carry the same unit word as the margins box's unit.
  Captions c = {{"fiePrnForm2", -1, title}, {"GroupBox1", -1, margins}, {"Label7", -1, unit},
                {"Label8", -1, unit}};
  // A `rest` of the wrong length fails here, and the loop stops at the shorter of the two so it
  // never reads past kControls.
  EXPECT_EQ(rest.size(), std::size(kControls));
  for (size_t i = 0; i < rest.size() && i < std::size(kControls); ++i)
    c.push_back({kControls[i].first, kControls[i].second, rest[i]});
  return c;
}

TEST(DialogCaptions, EnglishAndSpanishExactly) {
  const Captions english = Expected(
      "Print", " Margins (inches) ", "inches",
      {"Top", "Left", "Right", "Bottom", " Position ", " Preview ", " Size ", "Normal", "Fit to page",
       "Stretch to page", "Specified size", "Width", "Height", " Gamma correction ", "Value", "OK",
       "Cancel", "Print Setup...", "Measure Units", "Units", "inches"});
  // ieduInches and ieduSelectableDefInches both give the inch words, so the English and Spanish
  // lists differ only by language.
  EXPECT_EQ(BuildDialogCaptions(msEnglish, ieduInches), english);

  const Captions spanish = Expected(
      "Imprimir", " Márgenes (pulgadas) ", "pulgadas",
      {"Superior", "Izquierda", "Derecha", "Inferior", " Posición ", " Vista Previa ", " Tamaño ",
       "Normal", "Ajustar a la página", "Estirar a la página", "Tamaño especificado", "Ancho", "Altura",
       " Corrección Gamma ", "Valor", "Aceptar", "Cancelar", "Preparar Impresión...",
       "Unidades de la medida", "Unidades", "pulgadas"});
  EXPECT_EQ(BuildDialogCaptions(msSpanish, ieduSelectableDefInches), spanish);
}

TEST(DialogCaptions, UnitCaptionsByUnit) {
  const struct {
    TIEDialogsMeasureUnit unit;
    TMsgLanguage lang;
    const char* margins;
    const char* label;
  } cases[] = {
      {ieduInches, msEnglish, " Margins (inches) ", "inches"},
      {ieduSelectableDefInches, msEnglish, " Margins (inches) ", "inches"},
      {ieduCm, msEnglish, " Margins (cm) ", "cm"},
      {ieduSelectableDefCm, msSpanish, " Márgenes (cm) ", "cm"},
      {ieduInches, msGerman, " Ränder (Zoll) ", "Zoll"},
  };
  for (const auto& c : cases) {
    const Captions expected = {
        {"GroupBox1", -1, c.margins}, {"Label7", -1, c.label}, {"Label8", -1, c.label}};
    // The enums are printed as ints because gtest has no printer for them.
    EXPECT_EQ(UnitCaptions(c.lang, c.unit), expected) << int(c.unit) << " " << int(c.lang);
  }
  // The unit list's first item is the inch word whatever the unit in force.
  const Captions cm = BuildDialogCaptions(msSpanish, ieduCm);
  EXPECT_EQ(cm.back(), (TDialogCaption{"ComboBox2", 0, "pulgadas"}));
}

TEST(DialogCaptions, SystemLanguageUsesTheLocaleRowWithoutFallback) {
  InitMsgLanguages(LocaleIdFromName("pl_PL.UTF-8"));
  const Captions polish = BuildDialogCaptions(msSystem, ieduInches);
  // English is restored before any ASSERT can return early, so a failed check here does not leave
  // Polish in force for later tests.
  InitMsgLanguages(1033);
  // 25 is the 4 unit-dependent captions plus the 21 controls of kControls.
  ASSERT_EQ(polish.size(), 25u);
  EXPECT_EQ(polish[0].Text, "Drukuj");
  EXPECT_EQ(polish[1].Text, " Marginesy (cale) ");
  // Index 8 is 4 plus index 4 in kControls, which is GroupBox2, the position box. Index 21 is
  // Button4 and index 22 is GroupBox6.
  EXPECT_EQ(polish[8].Text, " Położenie ");
  EXPECT_EQ(polish[21].Text, "Ustawienia wydruku...");
  EXPECT_EQ(polish[22].Text, "Jednostki miary");  // no blanks around this box's caption
}

}  // namespace
}  // namespace ie
