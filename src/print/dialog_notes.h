// The print dialog's notes of our own, in its 21 languages: a picture the
// printer will cut, and the state of the queue a job goes to.
#pragma once

#include <string>

#include "print/msg_language.h"

namespace ie {

enum TDialogNote {
  dnCut,        // part of the picture lies outside the printable area
  dnReady,      // the queue prints
  dnStopped,    // the queue is stopped (its reason follows)
  dnJobWaits,   // a job sent to a stopped queue waits there
};

// The note in `language` (msSystem: the locale's; English for msUser),
// UTF-8.
std::string DialogNote(TDialogNote note, TMsgLanguage language);

}  // namespace ie
