// The user's locale, as the environment gives it (LC_ALL, then the category
// variable, then LANG), in the shapes the rest of the system asks for.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace ie {

// Windows-style locale identifier: primary language in bits 0..9,
// sublanguage in bits 10..15. "C", "POSIX" or nothing give 1033.
std::uint16_t ThreadLocaleId();

inline int PrimaryLangId(std::uint16_t lcid) { return lcid & 0x3FF; }
inline int SubLangId(std::uint16_t lcid) { return lcid >> 10; }

// Locale identifier for a POSIX locale name such as "es_MX.UTF-8".
std::uint16_t LocaleIdFromName(const std::string& posixName);

// The decimal separator of LC_NUMERIC.
char DecimalSeparator();

// The date and the time of t in the user's short date (%x) and long time
// (%X) formats of LC_TIME.
std::string FormatShortDate(const std::tm& t);
std::string FormatLongTime(const std::tm& t);

}  // namespace ie
