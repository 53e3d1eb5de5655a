// The print dialog's notes of our own, in its 21 languages: a picture the
// printer will cut, the state of the queue a job goes to, and a job's name.
#pragma once

#include <string>
#include <vector>

#include "print/msg_language.h"

namespace ie {

enum TDialogNote {
  dnCut,        // part of the picture lies outside the printable area
  dnReady,      // the queue prints
  dnStopped,    // the queue is stopped (its reason follows)
  dnJobWaits,   // a job sent to a stopped queue waits there
  dnAndMore,    // a job's name: "%1 and %2 more" (its first picture, how many more)
  dnKeepShape,  // the specified size keeps the picture's proportions
  dnLowResolution,  // the picture prints at fewer than kLowResolutionPpi pixels per inch
};

// Below this many pixels per inch a print looks soft, and the dialog says so.
constexpr double kLowResolutionPpi = 150;

// The note in `language` (msSystem: the locale's; English for msUser),
// UTF-8.
std::string DialogNote(TDialogNote note, TMsgLanguage language);

// The note with "%1", "%2", ... replaced by `args`, in order.
std::string DialogNote(TDialogNote note, TMsgLanguage language, const std::vector<std::string>& args);

}  // namespace ie
