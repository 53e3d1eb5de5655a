/*
 * Installs Qt's own translation file for the language of the print dialog on the application, at
 * most once per run. The language comes from CurrentSystemMsgLanguage and is turned into Qt's file
 * code. English, and any language without a case, keep Qt's built-in English.
 */
#include "app/qt/qt_translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "print/msg_language.h"

namespace ie {

void InstallQtTranslations() {
  // done is set only once the application object exists. A call made before that can try again
  // later. A failed load is not retried.
  static bool done = false;
  if (done || !QCoreApplication::instance()) return;
  done = true;
  // Qt ships one file per language; Portuguese and Chinese by country.
  const char* code = nullptr;
  switch (CurrentSystemMsgLanguage()) {
    case msItalian: code = "it"; break;
    case msGerman: code = "de"; break;
    case msSpanish: code = "es"; break;
    case msFrench: code = "fr"; break;
    case msPortuguese: code = "pt_BR"; break;
    case msGreek: code = "el"; break;
    case msRussian: code = "ru"; break;
    case msDutch: code = "nl"; break;
    case msSwedish: code = "sv"; break;
    case msPolish: code = "pl"; break;
    case msJapanese: code = "ja"; break;
    case msCzech: code = "cs"; break;
    case msFinnish: code = "fi"; break;
    case msFarsi: code = "fa"; break;
    case msChinese: code = "zh_CN"; break;
    case msChineseTraditional: code = "zh_TW"; break;
    case msDanish: code = "da"; break;
    case msTurkish: code = "tr"; break;
    case msKorean: code = "ko"; break;
    case msHungarian: code = "hu"; break;
    default: return;  // English: Qt's own words
  }
  // No file for the language: Qt's English stays.
  auto translator = std::make_unique<QTranslator>();
  // For example msGerman loads qtbase_de from Qt's translations directory. When the load fails,
  // the unique_ptr deletes the unused translator.
  if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(code),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  // The application becomes its parent before release() hands it over, so the application owns it
  // from then on.
  translator->setParent(QCoreApplication::instance());
  QCoreApplication::installTranslator(translator.release());
}

}  // namespace ie
