/*
 * Checks the message tables. It covers which row the system language maps to, from locale names,
 * numeric locale ids and the environment, and English fallback for named languages but none under
 * msSystem. It also covers out-of-range word ids and languages, and that every language has the
 * print dialog's words, mostly translated and written in that language's own letters. Words and
 * allowed letters are decoded from strict UTF-8 before comparison.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/locale.h"
#include "print/msg_language.h"
#include "print/words.h"

namespace ie {
namespace {

using test::ScopedEnv;

// Puts the locale back to English for the tests that follow.
struct SystemLocaleGuard {
  // Restores English (1033) when a test ends, including when an ASSERT returns early.
  ~SystemLocaleGuard() { InitMsgLanguages(1033); }
};

TEST(MsgLanguage, SystemRowFollowsTheLocale) {
  const struct {
    const char* locale;
    TMsgLanguage row;
  } cases[] = {
      {"C", msEnglish},           {"en_US.UTF-8", msEnglish},   {"en_GB", msEnglish},
      {"he_IL.UTF-8", msEnglish}, {"nb_NO.UTF-8", msEnglish},   {"ro_RO", msEnglish},
      {"es_MX.UTF-8", msSpanish}, {"es_ES", msSpanish},         {"es_AR", msSpanish},
      {"pt_BR", msPortuguese},    {"pt_PT", msPortuguese},      {"zh_TW", msChineseTraditional},
      {"zh_CN.UTF-8", msChinese}, {"zh_HK", msEnglish},         {"zh_SG", msEnglish},
      {"cs_CZ", msCzech},         {"da_DK", msDanish},          {"de_AT", msGerman},
      {"el_GR", msGreek},         {"fi_FI", msFinnish},         {"fr_CA", msFrench},
      {"hu_HU", msHungarian},     {"it_IT", msItalian},         {"ja_JP", msJapanese},
      {"ko_KR", msKorean},        {"nl_BE", msDutch},           {"pl_PL", msPolish},
      {"ru_RU", msRussian},       {"sv_SE", msSwedish},         {"tr_TR", msTurkish},
      {"fa_IR", msFarsi},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SystemMsgLanguage(LocaleIdFromName(c.locale)), c.row) << c.locale;

  // Numeric identifiers: 0 counts as 1033; Chinese goes by its sublanguage.
  EXPECT_EQ(SystemMsgLanguage(0), msEnglish);
  // The low 10 bits hold the primary language and the bits above them the sublanguage. Primary 4
  // with sublanguage 1 maps to traditional Chinese, 2 to simplified, and 3 to English, as zh_HK
  // does above. Primary 10 maps to Spanish whatever its sublanguage, here 63.
  EXPECT_EQ(SystemMsgLanguage(4 | (1 << 10)), msChineseTraditional);
  EXPECT_EQ(SystemMsgLanguage(4 | (2 << 10)), msChinese);
  EXPECT_EQ(SystemMsgLanguage(4 | (3 << 10)), msEnglish);
  EXPECT_EQ(SystemMsgLanguage(10 | (63 << 10)), msSpanish);
}

TEST(MsgLanguage, SystemWordsComeFromTheEnvironmentLocale) {
  SystemLocaleGuard guard;
  const struct {
    const char* lcAll;
    const char* lang;
    const char* print;
  } cases[] = {
      {"es_MX.UTF-8", nullptr, "Imprimir"},
      {nullptr, "he_IL.UTF-8", "Print"},
      {nullptr, "nb_NO.UTF-8", "Print"},
      {nullptr, nullptr, "Print"},
      {"zh_TW.UTF-8", "es_ES", "列印"},
      {"zh_CN.UTF-8", nullptr, "打印"},
      {"zh_HK.UTF-8", nullptr, "Print"},
  };
  for (const auto& c : cases) {
    // LC_MESSAGES is unset each time so it cannot take over. Where both are given, LC_ALL wins
    // over LANG: zh_TW with es_ES gives Chinese.
    ScopedEnv all("LC_ALL", c.lcAll), messages("LC_MESSAGES", nullptr), lang("LANG", c.lang);
    InitMsgLanguages();
    // Word 91 is "Print" in English.
    EXPECT_EQ(GetWord(91, msSystem), c.print) << (c.lcAll ? c.lcAll : "") << (c.lang ? c.lang : "");
  }
}

TEST(MsgLanguage, FallbackToEnglishExceptUnderSystem) {
  SystemLocaleGuard guard;
  for (int id = 0; id < kMsgWordCount; ++id) {
    ASSERT_FALSE(GetWord(id, msEnglish).empty()) << id;
    // msUser gives the English word for every id.
    EXPECT_EQ(GetWord(id, msUser), GetWord(id, msEnglish)) << id;
  }
  // The Polish row lacks word 123, so a named language falls back to English "Rate". Under
  // msSystem the same word comes back empty.
  EXPECT_EQ(GetWord(123, msPolish), "Rate");
  EXPECT_EQ(GetWord(1, msSpanish), "Original");  // a word the Spanish row lacks
  EXPECT_EQ(GetWord(91, msSpanish), "Imprimir");

  InitMsgLanguages(LocaleIdFromName("pl_PL"));
  EXPECT_EQ(GetWord(123, msSystem), "");
  EXPECT_EQ(GetWord(91, msSystem), "Drukuj");
  InitMsgLanguages(LocaleIdFromName("es_MX"));
  EXPECT_EQ(GetWord(1, msSystem), "");
  EXPECT_EQ(CurrentSystemMsgLanguage(), msSpanish);

  // Out of range: no word, never a read outside the table.
  for (int id : {-1, kMsgWordCount, 100000}) EXPECT_EQ(GetWord(id, msEnglish), "") << id;
  // Language values past the table fall back to English.
  EXPECT_EQ(GetWord(91, static_cast<TMsgLanguage>(kMsgLanguageCount)), "Print");
  EXPECT_EQ(GetWord(91, static_cast<TMsgLanguage>(255)), "Print");
}

// Decodes strict UTF-8; false on any malformed sequence.
bool DecodeUtf8(const std::string& s, std::vector<char32_t>& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // The check needs i + n < size when n > 0; for n = 0 the added 1 makes it impossible to fail.
    // So a sequence cut short at the end of the string returns false.
    if (n < 0 || i + static_cast<size_t>(n) >= s.size() + (n == 0 ? 1 : 0)) return false;
    // 0x3F >> n keeps the lead byte's payload bits: 5 for n 1, 4 for n 2, 3 for n 3. For "é", C3
    // A9, this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t c = n == 0 ? b : b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (below the smallest value for their length), values past U+10FFFF and
    // surrogates.
    if (c < minimum[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.push_back(c);
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

// The 23 word ids the print dialog uses.
const int kPrintDialogIds[] = {0, 3, 4, 29, 30, 31, 32, 91, 92, 93, 94, 95,
                               96, 97, 98, 99, 100, 101, 102, 103, 104, 121, 122};

struct Repertoire {
  const char* name;
  words::TWordList (*list)();
  // Kept as UTF-8 and decoded by each test; ranges left at 0 to 0 add nothing of use.
  const char* letters;          // the non-ASCII letters of a Latin alphabet
  char32_t first = 0, last = 0;  // or the block of another script
  char32_t first2 = 0, last2 = 0;
};

// What each language's words may be written with, besides ASCII letters,
// blanks and ' - . /: a wrong accent or a character from another code page
// shows here.
const Repertoire kRepertoires[] = {
    {"Italian", words::Italian, "àèéìòùÀÈÉÌÒÙ"},
    {"German", words::German, "äöüßÄÖÜ"},
    {"Spanish", words::Spanish, "áéíóúüñÁÉÍÓÚÜÑ"},
    {"French", words::French, "àâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜ"},
    {"Portuguese", words::Portuguese, "áàâãçéêíóôõúÁÀÂÃÇÉÊÍÓÔÕÚ"},
    {"Dutch", words::Dutch, "éëïóöüÉËÏ"},
    {"Swedish", words::Swedish, "åäöÅÄÖé"},
    {"Finnish", words::Finnish, "äöåÄÖÅ"},
    {"Danish", words::Danish, "æøåÆØÅé"},
    {"Polish", words::Polish, "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"},
    {"Czech", words::Czech, "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"},
    {"Hungarian", words::Hungarian, "áéíóöőúüűÁÉÍÓÖŐÚÜŰ"},
    {"Turkish", words::Turkish, "çğıöşüÇĞİÖŞÜâî"},
    {"Greek", words::Greek, "", 0x0370, 0x03FF},
    {"Russian", words::Russian, "", 0x0400, 0x04FF},
    {"Japanese", words::Japanese, "", 0x3040, 0x30FF, 0x4E00, 0x9FFF},
    {"Chinese", words::Chinese, "", 0x4E00, 0x9FFF},
    {"ChineseTraditional", words::ChineseTraditional, "", 0x4E00, 0x9FFF},
    {"Korean", words::Korean, "", 0xAC00, 0xD7A3},
    // Persian letters and the zero-width non-joiner; the Arabic yeh and kaf
    // (U+064A, U+0643) stand outside, as the wrong letters for Farsi.
    {"Farsi", words::Farsi, "\u200c", 0x0621, 0x0642, 0x0644, 0x06CC},
};

// ASCII letters, blank, apostrophe, hyphen, full stop and slash pass for every language; digits do
// not.
bool Allowed(const Repertoire& r, char32_t c, const std::vector<char32_t>& letters) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '\'' || c == '-' ||
      c == '.' || c == '/')
    return true;
  // U+064A lies inside Farsi's second range, 0x0644 to 0x06CC, so it has to be refused before the
  // ranges are checked.
  if (c == 0x0643 || c == 0x064A) return false;
  for (char32_t l : letters)
    if (c == l) return true;
  return (c >= r.first && c <= r.last) || (c >= r.first2 && c <= r.last2);
}

TEST(MsgLanguage, EveryLanguageHasThePrintDialogWordsInItsOwnLetters) {
  std::map<int, std::string> english;
  for (const auto& w : words::English()) english[w.Id] = w.Text;
  // The map keeps one text per id, so a repeated or missing English id makes the count differ from
  // kMsgWordCount.
  ASSERT_EQ(english.size(), static_cast<size_t>(kMsgWordCount));
  ASSERT_EQ(std::size(kRepertoires), 20u);  // with English, the 21 languages

  for (const auto& r : kRepertoires) {
    std::vector<char32_t> letters;
    ASSERT_TRUE(DecodeUtf8(r.letters, letters));
    std::map<int, std::string> row;
    for (const auto& w : r.list()) {
      EXPECT_LT(w.Id, kMsgWordCount) << r.name;
      // emplace reports false for an id already seen in this row.
      EXPECT_TRUE(row.emplace(w.Id, w.Text).second) << r.name << " repeats id " << int(w.Id);
    }
    int untranslated = 0;
    for (int id : kPrintDialogIds) {
      // operator[] inserts an empty text for a missing id, so a gap shows up as an empty word.
      const std::string& text = row[id];
      EXPECT_FALSE(text.empty()) << r.name << " lacks id " << id;
      // The emptiness test comes first because front() and back() on an empty string would be
      // undefined.
      EXPECT_TRUE(text.empty() || (text.front() != ' ' && text.back() != ' ')) << r.name << " " << id;
      std::vector<char32_t> cps;
      ASSERT_TRUE(DecodeUtf8(text, cps)) << r.name << " " << id;
      for (char32_t c : cps)
        EXPECT_TRUE(Allowed(r, c, letters))
            << r.name << " id " << id << " '" << text << "' U+" << std::hex << unsigned(c);
      if (text == english[id]) ++untranslated;
    }
    // "OK", "Normal" or "Position" may be the same word; a row copied from
    // English may not.
    EXPECT_LE(untranslated, 4) << r.name;
  }
}

TEST(MsgLanguage, EveryLanguageRowIsFilled) {
  // Through the table itself: no language falls back for a print dialog word.
  for (int lang = msItalian; lang <= msHungarian; ++lang) {
    if (lang == msEnglish) continue;
    std::set<std::string> distinct;
    for (int id : kPrintDialogIds) distinct.insert(GetWord(id, static_cast<TMsgLanguage>(lang)));
    int same = 0;
    for (int id : kPrintDialogIds)
      same += GetWord(id, static_cast<TMsgLanguage>(lang)) == GetWord(id, msEnglish);
    EXPECT_LE(same, 4) << lang;
    // At least 20 distinct words among the 23 ids catches a row filled with one repeated text.
    EXPECT_GE(distinct.size(), 20u) << lang;
  }
}

}  // namespace
}  // namespace ie
