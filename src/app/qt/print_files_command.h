// The program given picture files (from a file manager's "Open with", or a
// shell): the print dialog on the first, with no main window; its OK prints
// them all as one job.
#pragma once

#include <string>
#include <vector>

namespace ie {

// Runs until the dialog closes; returns the program's exit status: 0
// printed, 1 cancelled, 2 failed (a file that does not load gets the error
// box naming it: a first one that gives no picture keeps the dialog from
// opening, any other closes it). The dialog opens on a stand-in of the
// first picture while the whole one and the further files load; OK waits
// for them.
int PrintFilesCommand(const std::vector<std::string>& files);

}  // namespace ie
