/*
 * Keeps one process-wide table of dialog words, with a row per TMsgLanguage and a column per word
 * id, built once from the per-language word lists. It also tracks which row msSystem stands for.
 * That row sits in an atomic, which InitMsgLanguages sets outright or SystemRow fills from the
 * thread's locale on first need. GetWord reads both and falls back to English for empty entries.
 */
#include "print/msg_language.h"

#include <array>
#include <atomic>

#include "platform/locale.h"
#include "print/words.h"

namespace ie {
namespace {

using TRow = std::array<std::string, kMsgWordCount>;
using TTable = std::array<TRow, kMsgLanguageCount>;

// Ties a row to the function that yields that language's word list.
struct TLanguageFill {
  TMsgLanguage Lang;
  words::TWordList (*Words)();
};

// msSystem and msUser have no words of their own.
constexpr TLanguageFill kFills[] = {
    {msEnglish, words::English},       {msItalian, words::Italian},
    {msGerman, words::German},         {msSpanish, words::Spanish},
    {msFrench, words::French},         {msPortuguese, words::Portuguese},
    {msGreek, words::Greek},           {msRussian, words::Russian},
    {msDutch, words::Dutch},           {msSwedish, words::Swedish},
    {msPolish, words::Polish},         {msJapanese, words::Japanese},
    {msCzech, words::Czech},           {msFinnish, words::Finnish},
    {msFarsi, words::Farsi},           {msChinese, words::Chinese},
    {msChineseTraditional, words::ChineseTraditional},
    {msDanish, words::Danish},         {msTurkish, words::Turkish},
    {msKorean, words::Korean},         {msHungarian, words::Hungarian},
};

// Built on first use, read-only afterwards; the static's initialisation is
// thread-safe.
const TTable& Table() {
  // The msSystem and msUser rows stay empty. An id at or past kMsgWordCount is dropped, and a
  // repeated id keeps the later text.
  static const TTable table = [] {
    TTable t;
    for (const auto& fill : kFills)
      for (const auto& w : fill.Words())
        if (w.Id < kMsgWordCount) t[fill.Lang][w.Id] = w.Text;
    return t;
  }();
  return table;
}

// Marks the msSystem row as not chosen; no language has this ordinal.
constexpr int kNotChosen = -1;
std::atomic<int> gSystemRow{kNotChosen};

struct TPrimaryRow {
  int Primary;
  TMsgLanguage Lang;
};

// Windows primary-language values; Chinese is decided by its sublanguage.
constexpr TPrimaryRow kPrimaryRows[] = {
    {5, msCzech},    {6, msDanish},    {7, msGerman},    {8, msGreek},      {10, msSpanish},
    {11, msFinnish}, {12, msFrench},   {14, msHungarian}, {16, msItalian},  {17, msJapanese},
    {18, msKorean},  {19, msDutch},    {21, msPolish},   {22, msPortuguese}, {25, msRussian},
    {29, msSwedish}, {31, msTurkish},  {41, msFarsi},
};

// Threads that meet kNotChosen together each compute and store a row from their own locale; the
// last store stands.
int SystemRow() {
  int row = gSystemRow.load(std::memory_order_acquire);
  if (row == kNotChosen) {
    row = SystemMsgLanguage(ThreadLocaleId());
    gSystemRow.store(row, std::memory_order_release);
  }
  return row;
}

}  // namespace

TMsgLanguage SystemMsgLanguage(std::uint16_t LocaleId) {
  if (LocaleId == 0) LocaleId = 1033;
  const int primary = PrimaryLangId(LocaleId);
  const int sub = SubLangId(LocaleId);
  // Chinese is split by sublanguage only: 1 gives msChineseTraditional, 2 gives msChinese, and any
  // other gives English, without consulting kPrimaryRows.
  if (primary == 4) {
    if (sub == 1) return msChineseTraditional;
    if (sub == 2) return msChinese;
    return msEnglish;
  }
  // A primary value missing from the list, such as 9, gives English.
  for (const auto& r : kPrimaryRows)
    if (r.Primary == primary) return r.Lang;
  return msEnglish;
}

void InitMsgLanguages(std::uint16_t LocaleId) {
  // Builds the table now, so later GetWord calls only read it; the store that follows replaces any
  // row chosen lazily.
  Table();
  gSystemRow.store(SystemMsgLanguage(LocaleId), std::memory_order_release);
}

void InitMsgLanguages() { InitMsgLanguages(ThreadLocaleId()); }

TMsgLanguage CurrentSystemMsgLanguage() { return static_cast<TMsgLanguage>(SystemRow()); }

std::string GetWord(int Id, TMsgLanguage Lang) {
  if (Id < 0 || Id >= kMsgWordCount) return {};
  const TTable& t = Table();
  // The locale's row as it stands: no fallback.
  if (Lang == msSystem) return t[SystemRow()][Id];
  // msUser's row is always empty, so it ends with English, like any ordinal at or past
  // kMsgLanguageCount.
  if (Lang < kMsgLanguageCount && !t[Lang][Id].empty()) return t[Lang][Id];
  return t[msEnglish][Id];
}

}  // namespace ie
