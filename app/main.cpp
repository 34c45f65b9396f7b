// dipdesk: the main window and its event loop.
#include <QApplication>

#include "Guard.h"
#include "Translation.h"
#include "UMain.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dipdesk"));

  InstallQtChineseTranslation();

  try {
    TForm1 form;
    form.show();
    return QApplication::exec();
  } catch (...) {
    ShowCurrentException();
    return 1;
  }
}
