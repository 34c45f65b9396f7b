// GoogleTest main for the GUI tests: real widgets on the offscreen platform, with Qt's Chinese
// translation loaded as in the program, so standard buttons read as the user sees them.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTranslator qtbase;
  if (qtbase.load(QStringLiteral("qtbase_zh_CN"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtbase);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
