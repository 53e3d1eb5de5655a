/*
 * Answers the header's locale queries from environment variables alone. Each call finds the name
 * through EnvLocale, opens a locale_t for just that category with newlocale and frees it before
 * returning, so the process's global locale is never changed. A named locale that is not installed
 * gets a guess by language for the separator, and fixed formats for dates.
 */
#include "platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ie {
namespace {

struct LangRow {
  const char* code;
  int primary;
};

// POSIX language codes and their Windows primary-language values.
constexpr LangRow kLanguages[] = {
    {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},
    {"el", 8},  {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"iw", 13},
    {"hu", 14}, {"is", 15}, {"it", 16}, {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20},
    {"nb", 20}, {"nn", 20}, {"pl", 21}, {"pt", 22}, {"rm", 23}, {"ro", 24}, {"ru", 25},
    {"hr", 26}, {"sr", 26}, {"bs", 26}, {"sk", 27}, {"sq", 28}, {"sv", 29}, {"th", 30},
    {"tr", 31}, {"ur", 32}, {"id", 33}, {"uk", 34}, {"be", 35}, {"sl", 36}, {"et", 37},
    {"lv", 38}, {"lt", 39}, {"tg", 40}, {"fa", 41}, {"vi", 42}, {"hy", 43}, {"az", 44},
    {"eu", 45}, {"mk", 47}, {"af", 54}, {"ka", 55}, {"fo", 56}, {"hi", 57}, {"mt", 58},
    {"ga", 60}, {"ms", 62}, {"kk", 63}, {"sw", 65}, {"uz", 67}, {"bn", 69}, {"pa", 70},
    {"gu", 71}, {"ta", 73}, {"te", 74}, {"kn", 75}, {"ml", 76}, {"mr", 78}, {"mn", 80},
    {"cy", 82}, {"gl", 86}, {"ne", 97}, {"ps", 99},
};

struct SubRow {
  const char* lang;
  const char* country;
  int sub;
};

// Sublanguages other than 1; every other country of a language gets 1.
constexpr SubRow kSublanguages[] = {
    {"zh", "TW", 1}, {"zh", "CN", 2}, {"zh", "HK", 3}, {"zh", "SG", 4}, {"zh", "MO", 5},
    {"en", "GB", 2}, {"en", "AU", 3}, {"en", "CA", 4}, {"en", "NZ", 5}, {"en", "IE", 6},
    {"es", "MX", 2}, {"es", "ES", 3}, {"pt", "PT", 2}, {"de", "CH", 2}, {"de", "AT", 3},
    {"fr", "BE", 2}, {"fr", "CA", 3}, {"fr", "CH", 4}, {"it", "CH", 2}, {"nl", "BE", 2},
    {"sv", "FI", 2},
};

// The first non-empty one of LC_ALL, the category's variable and LANG wins. An empty string means
// none is set, and every caller here answers it with its default.
std::string EnvLocale(const char* category) {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return {};
}

// Languages whose usual decimal separator is the comma, for machines where
// the user's locale is named but not installed.
bool CommaLanguage(std::string_view lang) {
  static constexpr const char* kComma[] = {
      "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi",
      "fo", "fr", "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "lt", "lv", "mk",
      "mn", "nb", "nl", "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv",
      "tr", "uk", "uz", "vi", "fa"};
  for (const char* c : kComma)
    if (lang == c) return true;
  return false;
}

// Cuts at the first '_', '.' or '@': "de_CH.UTF-8" gives "de" and "C.UTF-8" gives "C".
std::string LanguageOf(const std::string& name) {
  auto end = name.find_first_of("_.@");
  return name.substr(0, end);
}

// A locale object for one category, or nothing when the locale is absent.
locale_t OpenLocale(int mask, const std::string& name) {
  // An empty name is refused here because newlocale would read "" as the environment's own choice.
  // A name that is not installed makes newlocale return null too.
  if (name.empty()) return static_cast<locale_t>(nullptr);
  return newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr));
}

std::string FormatTm(const char* category, int mask, nl_item fmtItem, const char* fallbackFmt,
                     const std::tm& t) {
  const std::string name = EnvLocale(category);
  locale_t loc = OpenLocale(mask, name);
  char buf[128] = {};
  size_t n = 0;
  if (loc) {
    const char* fmt = nl_langinfo_l(fmtItem, loc);
    // An empty format item falls back to the fixed format. strftime returns 0 when the text does
    // not fit the 128 bytes, and the result is then empty.
    n = strftime_l(buf, sizeof buf, (fmt && *fmt) ? fmt : fallbackFmt, &t, loc);
    freelocale(loc);
  } else {
    n = std::strftime(buf, sizeof buf, fallbackFmt, &t);
  }
  return std::string(buf, n);
}

}  // namespace

std::uint16_t LocaleIdFromName(const std::string& posixName) {
  const std::string lang = LanguageOf(posixName);
  if (lang.empty() || lang == "C" || lang == "POSIX") return 1033;
  int primary = 0;
  // The scan does not stop at a match, but no code is listed twice, so the one match is the
  // result. An unknown language falls back to 1033.
  for (const auto& row : kLanguages)
    if (lang == row.code) primary = row.primary;
  if (primary == 0) return 1033;
  std::string country;
  if (auto us = posixName.find('_'); us != std::string::npos) {
    auto end = posixName.find_first_of(".@", us);
    // The country is what lies between '_' and the next '.' or '@': "sr_RS@latin" gives "RS".
    // Without a '_' it stays empty and the sublanguage is 1.
    country = posixName.substr(us + 1, end == std::string::npos ? std::string::npos : end - us - 1);
  }
  int sub = 1;
  for (const auto& row : kSublanguages)
    if (lang == row.lang && country == row.country) sub = row.sub;
  // For "es_MX.UTF-8", primary 10 and sub 2 give (2 << 10) | 10 = 2058.
  return static_cast<std::uint16_t>((sub << 10) | primary);
}

std::uint16_t ThreadLocaleId() { return LocaleIdFromName(EnvLocale("LC_MESSAGES")); }

char DecimalSeparator() {
  const std::string name = EnvLocale("LC_NUMERIC");
  if (locale_t loc = OpenLocale(LC_NUMERIC_MASK, name)) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // Only a one-byte radix is taken; an empty or longer one gives '.'.
    const char sep = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
    freelocale(loc);
    return sep;
  }
  // The locale is named but not installed, so the separator is guessed from the language:
  // "de_DE.UTF-8" gives ','. An empty name gives '.'.
  return CommaLanguage(LanguageOf(name)) ? ',' : '.';
}

std::string FormatShortDate(const std::tm& t) {
  return FormatTm("LC_TIME", LC_TIME_MASK, D_FMT, "%m/%d/%y", t);
}

std::string FormatLongTime(const std::tm& t) {
  return FormatTm("LC_TIME", LC_TIME_MASK, T_FMT, "%H:%M:%S", t);
}

}  // namespace ie
