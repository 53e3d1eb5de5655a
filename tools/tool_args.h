// Command-line arguments shared by the tools: --help and --version, the
// usage error, and the number lists, lengths and whole numbers their
// options take.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "print/sheet_layout.h"

namespace ie::tools {

// Bad usage: the tool prints the message and its usage, and exits with its
// usage status (2; 1 for bmpdecode).
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a tool says of itself: its name, its usage lines and, for --help, a
// line or two on what it does.
struct TToolInfo {
  const char* Name;
  const char* Usage;
  const char* Summary;
};

// --help or --version where an option may stand: the tool answers and ends.
struct TInfoRequest {
  bool Version = false;
};

// Runs `parse`. --help prints the usage and summary on standard output and
// gives 0, --version the version; bad usage prints the message and the usage
// on standard error and gives `usageStatus`. Nothing when the tool goes on.
template <typename F>
std::optional<int> ParseCommandLine(const TToolInfo& tool, int usageStatus, F&& parse) {
  try {
    parse();
    return std::nullopt;
  } catch (const TInfoRequest& request) {
    if (request.Version)
      std::printf("%s (Imprimir Quennet BitMaps) %s\n", tool.Name, IE_VERSION);
    else
      std::printf("%s\n%s", tool.Usage, tool.Summary);
    return 0;
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "%s: %s\n%s", tool.Name, e.what(), tool.Usage);
    return usageStatus;
  }
}

// Exactly `count` finite numbers (or `count` or one when `repeatOne`),
// separated by commas; "nan" and "inf" are no sizes.
inline std::vector<double> Numbers(const std::string& option, const std::string& text,
                                   std::size_t count, bool repeatOne = false) {
  std::vector<double> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    double v = 0;
    const auto [next, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || next == p) throw TUsageError(option + ": not a number list: " + text);
    if (!std::isfinite(v)) throw TUsageError(option + ": not a finite number: " + text);
    out.push_back(v);
    p = next;
    if (p == end) break;
    if (*p != ',') throw TUsageError(option + ": not a number list: " + text);
    ++p;
  }
  if (repeatOne && out.size() == 1) out.resize(count, out[0]);
  if (out.size() != count)
    throw TUsageError(option + ": expected " + std::to_string(count) + " numbers");
  return out;
}

// Exactly `count` lengths separated by commas, each in inches or with a
// unit ("35mm", "10cm", "72pt", "4in"): in inches.
inline std::vector<double> Lengths(const std::string& option, const std::string& text, std::size_t count) {
  std::vector<double> out;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    const std::string piece = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    double number = 0;
    if (const auto r = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        r.ec == std::errc() && !std::isfinite(number))
      throw TUsageError(option + ": not a finite number: " + text);
    const std::optional<double> v = ParseLength(piece);
    if (!v) throw TUsageError(option + ": not a length (inches, or with mm, cm, pt or in): " + text);
    out.push_back(*v);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (out.size() != count)
    throw TUsageError(option + ": expected " + std::to_string(count) + " lengths");
  return out;
}

inline int WholeNumber(const std::string& option, const std::string& text, int lo, int hi) {
  int v = 0;
  const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || next != text.data() + text.size() || v < lo || v > hi)
    throw TUsageError(option + ": expected a whole number from " + std::to_string(lo) + " to " +
                      std::to_string(hi));
  return v;
}

// Walks the command line: the arguments without "--" are the inputs, the
// flags in `flags` stand alone, --help and --version raise TInfoRequest,
// every other option takes the next argument as its value (never an empty
// one) and goes to `option`, which raises TUsageError for one it does not
// know. A bare "--" ends the options: every argument after it is an input,
// so that a file named "--x.png" can be given.
inline void ForEachArgument(
    int argc, char** argv, std::vector<std::string>& inputs, const std::vector<std::string>& flags,
    const std::function<void(const std::string& option, const std::string& value)>& option) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      inputs.insert(inputs.end(), argv + i + 1, argv + argc);
      return;
    }
    // Options are long ("--name"), or one letter ("-o") as lp's.
    const bool letter = a.size() == 2 && a[0] == '-' && a[1] != '-';
    if (!a.starts_with("--") && !letter) {
      inputs.push_back(a);
      continue;
    }
    if (a == "--help" || a == "--version") throw TInfoRequest{a == "--version"};
    if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
      option(a, "");
      continue;
    }
    if (i + 1 >= argc) throw TUsageError(a + ": value missing");
    // An empty value is a slip (an unset variable), never a choice.
    if (argv[i + 1][0] == '\0') throw TUsageError(a + ": empty value");
    option(a, argv[++i]);
  }
}

// The same for a tool of one input.
inline void ForEachArgument(
    int argc, char** argv, std::string& input, const std::vector<std::string>& flags,
    const std::function<void(const std::string& option, const std::string& value)>& option) {
  std::vector<std::string> inputs;
  ForEachArgument(argc, argv, inputs, flags, option);
  if (inputs.size() > 1) throw TUsageError("more than one input: " + inputs[1]);
  if (!inputs.empty()) input = inputs.front();
}

}  // namespace ie::tools
