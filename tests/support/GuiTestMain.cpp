// GoogleTest main for the GUI tests: real widgets on the platform CTest names (offscreen), with
// Qt's Chinese translation loaded as in the program, so standard buttons read as users see them,
// and settings of their own.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/services/Translation.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no widgets and no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  // The window's settings (tool window places, text sizes) start afresh in every test program
  // and never touch the user's own.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  InstallQtChineseTranslation();
  return RUN_ALL_TESTS();
}
