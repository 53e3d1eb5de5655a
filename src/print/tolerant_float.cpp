/*
 * Reads numbers leniently and writes them in a general format. ParseLocaleNumber reads one strict
 * form: trimmed, a sign, a mantissa rewritten with a period for from_chars, an optional exponent
 * and nothing left over. TolerantStrToFloat tries the text as written, then once more with one
 * separator swapped. FloatToStrGeneral takes the full decimal expansion from snprintf, rounds it
 * itself, and picks fixed or scientific notation by its decimal exponent.
 */
#include "print/tolerant_float.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/locale.h"

namespace ie {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Strict reading of one form; false when the text is not a number in it.
bool ParseLocaleNumber(const std::string& text, char sep, double& out) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  size_t i = b;
  bool negative = false;
  if (i < e && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // The mantissa, rewritten with a period for from_chars, which knows no locale.
  std::string norm;
  bool anyDigit = false, seenSep = false;
  // Decimal exponent of the first significant digit, to tell overflow from underflow.
  long long leadPower = 0;
  bool significant = false;
  for (; i < e; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      anyDigit = true;
      norm += c;
      // leadPower ends as one more than the power of ten of the first nonzero digit. Example:
      // "123.4" counts 3; "0.0012" counts -2, once for each zero between the separator and the 1.
      if (!significant && c != '0') {
        significant = true;
      } else if (!significant && seenSep) {
        --leadPower;
      }
      if (significant && !seenSep) ++leadPower;
    } else if (c == sep && !seenSep) {
      seenSep = true;
      norm += '.';
    } else {
      // Anything else ends the mantissa, a second separator included; only an exponent may follow,
      // and any other text fails at the check that all was read.
      break;
    }
  }
  if (!anyDigit) return false;
  long long exponent = 0;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    norm += 'e';
    ++i;
    bool expNegative = false;
    if (i < e && (text[i] == '+' || text[i] == '-')) {
      expNegative = text[i] == '-';
      norm += text[i++];
    }
    // An exponent needs a digit: "1e" and "1e-" fail.
    if (i >= e || !IsDigit(text[i])) return false;
    for (; i < e && IsDigit(text[i]); ++i) {
      norm += text[i];
      // The cap keeps a long exponent from overflowing; this value only tells underflow from
      // overflow, while from_chars reads the digits copied into norm.
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != e) return false;

  double v = 0;
  const auto [ptr, ec] = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  if (ptr != norm.data() + norm.size()) return false;
  // Example: "1e-400" has leadPower 1 and exponent -400, so its first digit lies at 10^-400 and it
  // reads as 0; "1e400" puts it at 10^400 and fails.
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is zero; too large to hold is no number.
    if (!significant || leadPower - 1 + exponent < 0)
      v = 0;
    else
      return false;
  } else if (ec != std::errc()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

}  // namespace

double TolerantStrToFloat(const std::string& Text, double Default, char DecimalSep) {
  double v = 0;
  if (ParseLocaleNumber(Text, DecimalSep, v)) return v;
  std::string retry = Text;
  // Only one separator is swapped. Example, with ',' as separator: "12.5" is read again as "12,5"
  // and succeeds; "1.234,5" becomes "1.234.5" and gives Default.
  if (auto p = retry.find(','); p != std::string::npos)
    retry[p] = '.';
  else if (auto q = retry.find('.'); q != std::string::npos)
    retry[q] = ',';
  else
    return Default;
  if (ParseLocaleNumber(retry, DecimalSep, v)) return v;
  return Default;
}

double TolerantStrToFloat(const std::string& Text, double Default) {
  return TolerantStrToFloat(Text, Default, DecimalSeparator());
}

std::string FloatToStrGeneral(double Value, int Precision, int ExpDigits, char DecimalSep) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  if (Value == 0) return "0";
  Precision = std::clamp(Precision, 1, 17);
  ExpDigits = std::clamp(ExpDigits, 0, 4);

  // The exact decimal expansion of a double has at most 767 significant
  // digits, so this prints it unrounded; ties are then rounded away from
  // zero, as people round (1234.5 gives 1235), not to even as printf does.
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%.780e", std::fabs(Value));
  std::string all;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (IsDigit(*p)) all += *p;
  // power is the decimal exponent of the first digit, as %e writes it.
  int power = *p == 'e' ? std::atoi(p + 1) : 0;
  std::string digits = all.substr(0, static_cast<size_t>(Precision));
  // A carry through all nines adds a leading digit. Example: 9.996 at precision 3 keeps "999",
  // rounds to "100" with power 1, and prints "10".
  if (all.size() > digits.size() && all[digits.size()] >= '5') {
    int i = Precision - 1;
    for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i)
      digits[static_cast<size_t>(i)] = '0';
    if (i >= 0) {
      ++digits[static_cast<size_t>(i)];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++power;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = Value < 0 ? "-" : "";
  const int n = static_cast<int>(digits.size());
  // Example: 0.00001 has power -5 and prints "0.00001". 12345 at precision 4 has power 4, so it
  // turns scientific.
  if (power >= -5 && power < Precision) {
    if (power >= 0) {
      const int intLen = power + 1;
      out += digits.substr(0, static_cast<size_t>(std::min(n, intLen)));
      if (n < intLen) out.append(static_cast<size_t>(intLen - n), '0');
      if (n > intLen) {
        out += DecimalSep;
        out += digits.substr(static_cast<size_t>(intLen));
      }
    } else {
      out += '0';
      out += DecimalSep;
      out.append(static_cast<size_t>(-power - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits[0];
  if (n > 1) {
    out += DecimalSep;
    out += digits.substr(1);
  }
  // Example: 12345 at precision 4 with 4 exponent digits prints "1.235E0004".
  out += 'E';
  if (power < 0) out += '-';
  std::string e = std::to_string(power < 0 ? -power : power);
  if (static_cast<int>(e.size()) < ExpDigits)
    e.insert(0, static_cast<size_t>(ExpDigits) - e.size(), '0');
  return out + e;
}

std::string FormatDialogNumber(double Value, char DecimalSep) {
  return FloatToStrGeneral(Value, 4, 4, DecimalSep);
}

std::string FormatDialogNumber(double Value) {
  return FormatDialogNumber(Value, DecimalSeparator());
}

}  // namespace ie
