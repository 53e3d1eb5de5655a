// GUI tests run under Qt's offscreen platform, with one application object.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

#include "image/ietypes.h"
#include "app/qt/prn_form2.h"
#include "io/file_formats.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Imprimir Quennet BitMaps"));
  ie::RegisterInternalFormats();
  ie::RegisterPrintPreviewDialog();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
