// The print dialog's note for a picture that the printer will cut: part of
// it lies outside the area the device can print on.
#pragma once

#include <string>

#include "print/msg_language.h"

namespace ie {

// The note in `language` (msSystem: the locale's; English for msUser and
// any language without it), UTF-8.
std::string CutNote(TMsgLanguage language);

}  // namespace ie
