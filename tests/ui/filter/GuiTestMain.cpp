// GoogleTest main for the template dialog's and the filter command's tests: real widgets on
// the platform CTest names (offscreen), with Qt's Chinese translation loaded as in the program,
// so standard buttons read as the user sees them.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no widgets and no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  QTranslator qtbase;
  if (qtbase.load(QStringLiteral("qtbase_zh_CN"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtbase);
  return RUN_ALL_TESTS();
}
