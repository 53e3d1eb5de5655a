/*
 * Turns the argument list into a mode and a file list in one pass: options count only until "--",
 * the first unknown option is kept as the error rather than raised, and the mode is settled after
 * the loop.
 */
#include "app/program_args.h"

namespace ie {

TProgramArgs ParseProgramArguments(const std::vector<std::string>& args) {
  TProgramArgs r;
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      // Returns at once and drops what came before it, so {"-x", "a.bmp", "--help"} gives pmHelp
      // with no error.
      return TProgramArgs{pmHelp, {}, {}};
    } else if (options && a == "--version") {
      return TProgramArgs{pmVersion, {}, {}};
    } else if (options && a.size() > 1 && a[0] == '-') {
      // Reported after --help and --version had their chance.
      if (r.Error.empty()) r.Error = "unknown option " + a;
    } else {
      // A lone "-" comes here as a file name, since an option needs more than one character.
      r.Files.push_back(a);
    }
  }
  if (!r.Error.empty()) {
    r.Mode = pmUsageError;
    r.Files.clear();
  } else if (!r.Files.empty()) {
    r.Mode = pmPrintFiles;
  }
  return r;
}

std::string ProgramUsage() {
  return "usage: quennet-bitmaps [FILE...]\n"
         "\n"
         "Without FILE, opens the main window: browse folders of BMP pictures and\n"
         "print one with a double-click.\n"
         "With FILE..., opens the print preview dialog on the first file; OK prints\n"
         "every file, in order, one page each, as one job.\n"
         "Exit status with FILE: 0 printed, 1 cancelled, 2 failed.\n"
         "\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n";
}

}  // namespace ie
