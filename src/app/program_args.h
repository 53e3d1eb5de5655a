// The program's command line: none opens the main window; picture files
// open the print dialog on them; --help and --version answer and end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ie {

enum TProgramMode : std::uint8_t { pmWindow, pmPrintFiles, pmHelp, pmVersion, pmUsageError };

struct TProgramArgs {
  TProgramMode Mode = pmWindow;
  std::vector<std::string> Files;
  std::string Error;  // pmUsageError: what was wrong
};

// Exit status of the program given files, and of a usage error.
constexpr int kExitPrinted = 0;
constexpr int kExitCancelled = 1;
constexpr int kExitFailed = 2;

// `args` without the program's name. "--" ends the options, so that a file
// whose name starts with "-" can be given; any other argument starting with
// "-" is an error. --help or --version anywhere before "--" wins.
TProgramArgs ParseProgramArguments(const std::vector<std::string>& args);

// What --help prints.
std::string ProgramUsage();

}  // namespace ie
