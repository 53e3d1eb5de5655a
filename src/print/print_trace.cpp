/*
 * Holds the trace's file name and whether creating it succeeded in one function-local static;
 * SetPrintLogFile empties the file and records that, and PrintTrace appends a dated line only
 * while it succeeded.
 */
#include "print/print_trace.h"

#include <cstdio>
#include <ctime>

#include "platform/locale.h"

namespace ie {

namespace {

struct TTraceState {
  std::string fileName;
  bool writable = false;
};

TTraceState& State() {
  static TTraceState state;
  return state;
}

}  // namespace

const std::string& PrintLogFile() { return State().fileName; }

void SetPrintLogFile(const std::string& name) {
  TTraceState& s = State();
  s.fileName = name;
  // Cleared first, so an empty name or a failed create leaves the trace off.
  s.writable = false;
  if (name.empty()) return;
  if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
    // A close that fails also leaves the trace off.
    s.writable = std::fclose(f) == 0;
  }
}

void PrintTrace(const std::string& message) {
  const TTraceState& s = State();
  if (!s.writable) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string line =
      FormatShortDate(local) + " " + FormatLongTime(local) + " : " + message + "\n";
  // Reopened for every line, so that the file holds everything up to a crash.
  if (std::FILE* f = std::fopen(s.fileName.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

}  // namespace ie
