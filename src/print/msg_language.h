// The words of the imaging dialogs in 21 languages: one process-wide table,
// filled once, and the language that follows the user's locale.
#pragma once

#include <cstdint>
#include <string>

namespace ie {

// The ordinal is also the table row.
enum TMsgLanguage : std::uint8_t {
  msSystem = 0,
  msEnglish,
  msItalian,
  msGerman,
  msSpanish,
  msFrench,
  msPortuguese,
  msGreek,
  msRussian,
  msDutch,
  msSwedish,
  msPolish,
  msJapanese,
  msCzech,
  msFinnish,
  msFarsi,
  msChinese,
  msChineseTraditional,
  msDanish,
  msTurkish,
  msKorean,
  msHungarian,
  msUser,
};

constexpr int kMsgLanguageCount = 23;
constexpr int kMsgWordCount = 146;

// Fills the table (once per process) and chooses the msSystem row from a
// Windows-style locale identifier (0 counts as 1033). Start-up calls it with
// ThreadLocaleId(); a later call only chooses the row again.
void InitMsgLanguages(std::uint16_t LocaleId);
void InitMsgLanguages();

// The row msSystem stands for with this locale identifier.
TMsgLanguage SystemMsgLanguage(std::uint16_t LocaleId);

// The row msSystem currently stands for.
TMsgLanguage CurrentSystemMsgLanguage();

// Word Id in Lang, UTF-8. An empty entry falls back to English except under
// msSystem. An id outside 0..145 gives "", a language outside the table the
// English word. Uses the locale of the environment when nothing initialised
// the table before.
std::string GetWord(int Id, TMsgLanguage Lang);

}  // namespace ie
