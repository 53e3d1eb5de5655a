// Numbers as text: the lenient reader the print dialog and the settings record
// share, and the general number format they write with.
#pragma once

#include <string>

namespace ie {

// Reads Text as a decimal number with DecimalSep as its decimal separator:
// optional sign, digits with at most one separator, optional exponent, no
// thousands separators; blanks around it are ignored. When that fails the
// first comma becomes a period (or, with no comma, the first period a comma)
// and the text is read again; when that fails too the result is Default.
// Numbers too large for a double fail; numbers too small for one read as 0.
double TolerantStrToFloat(const std::string& Text, double Default, char DecimalSep);

// The same in the user's locale (its LC_NUMERIC decimal separator).
double TolerantStrToFloat(const std::string& Text, double Default);

// Value in the general format: at most Precision significant digits, trailing
// zeros dropped, fixed notation while the value is at least 0.00001 and has no
// more than Precision digits before the separator, otherwise scientific
// notation ("1.5E-10", "1E20") with at least ExpDigits exponent digits.
// Non-finite values give "NAN", "INF" and "-INF".
std::string FloatToStrGeneral(double Value, int Precision, int ExpDigits, char DecimalSep);

// The print dialog's edit boxes: 4 significant digits, the locale separator.
std::string FormatDialogNumber(double Value, char DecimalSep);
std::string FormatDialogNumber(double Value);

}  // namespace ie
