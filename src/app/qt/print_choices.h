// The print dialog's choices kept between runs of the program: the
// settings record (margins, position, size mode, specified size, gamma),
// the unit the user switched to, the dialog's size and its shape lock, and
// the paper chosen in Printer Setup.
#pragma once

namespace ie {

class TImageIO;

// Into io's record and unit, the dialogs' shared state and the printer
// (its paper, unless one was chosen in this run), what the settings file
// holds; what it lacks or holds damaged keeps its default.
void LoadPrintChoices(TImageIO& io);

// io's record and unit, the dialogs' state and the printer's chosen paper
// into the settings file.
void SavePrintChoices(TImageIO& io);

}  // namespace ie
