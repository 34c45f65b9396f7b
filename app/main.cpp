// dipdesk: the main window and its event loop.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "Guard.h"
#include "UMain.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dipdesk"));

  // Qt's own texts in Chinese, so the standard buttons read 是/否/取消.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                   QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  try {
    TForm1 form;
    form.show();
    return QApplication::exec();
  } catch (...) {
    ShowCurrentException();
    return 1;
  }
}
