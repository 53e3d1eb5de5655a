// The print dialog's choices kept between runs of the program: the
// settings record (margins, position, size mode, specified size, gamma),
// the unit the user switched to, the dialog's size and its shape lock.
#pragma once

namespace ie {

class TImageIO;

// Into io's record and unit, and the dialogs' shared state, what the
// settings file holds; what it lacks or holds damaged keeps its default.
void LoadPrintChoices(TImageIO& io);

// io's record and unit and the dialogs' state into the settings file.
void SavePrintChoices(TImageIO& io);

}  // namespace ie
