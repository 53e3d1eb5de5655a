// Qt's own words for its dialogs (the printer setup) in the language of the
// print dialog.
#pragma once

namespace ie {

// Loads Qt's own translations for the language of the print dialog, once,
// so that Qt's dialogs speak it. Needs the application object.
void InstallQtTranslations();

}  // namespace ie
