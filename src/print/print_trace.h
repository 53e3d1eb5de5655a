// The print trace: while a file name is set, every step of a print appends
// one line "date time : message" to that file, in the user's short date and
// long time formats. One trace for the whole process.
#pragma once

#include <string>

namespace ie {

// The current trace file name; empty when the trace is off.
const std::string& PrintLogFile();
// A non-empty name creates the file (emptying one that exists); an empty
// name turns the trace off. A file that cannot be created leaves the trace
// off for that name, without an error: tracing must never stop a print.
void SetPrintLogFile(const std::string& name);
// Appends one line when the trace is on, and flushes it to the file.
void PrintTrace(const std::string& message);

}  // namespace ie
