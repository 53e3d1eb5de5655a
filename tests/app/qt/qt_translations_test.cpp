// Qt's own dialogs speak the language of the print dialog.
#include "app/qt/qt_translations.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

#include "platform/locale.h"
#include "print/msg_language.h"

namespace ie {
namespace {

// In a child process, since Qt's translations stay for the process's life.
TEST(QtTranslations, QtDialogsSpeakTheLanguageOfThePrintDialog) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(dir + QStringLiteral("/qtbase_de.qm")))
    GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto speaks = [](const char* locale, const char* word) {
    setenv("LC_ALL", locale, 1);
    InitMsgLanguages(ThreadLocaleId());
    InstallQtTranslations();
    std::exit(QCoreApplication::translate("QPrintDialog", "Print") == QString::fromUtf8(word) ? 0 : 1);
  };
  EXPECT_EXIT(speaks("de_DE.UTF-8", "Drucken"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(speaks("es_ES.UTF-8", "Imprimir"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(speaks("en_GB.UTF-8", "Print"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ie
