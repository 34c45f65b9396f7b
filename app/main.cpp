// dipdesk: the main window and its event loop. `dipdesk FILE` opens FILE as "打开" would.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>

#include "Guard.h"
#include "Translation.h"
#include "UMain.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dipdesk"));
  QApplication::setApplicationVersion(QStringLiteral(DIPDESK_VERSION));
  // Ties the window to the installed .desktop file and icon (their names in the shell).
  QGuiApplication::setDesktopFileName(QStringLiteral(DIPDESK_APP_ID));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(DIPDESK_APP_ID)));

  QCommandLineParser arguments;
  arguments.setApplicationDescription(
      QStringLiteral("Classroom digital image processing: grey levels, histograms, filters."));
  arguments.addHelpOption();
  arguments.addVersionOption();
  arguments.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("a picture to open"),
                                  QStringLiteral("[FILE]"));
  arguments.process(application);
  const QStringList files = arguments.positionalArguments();
  if (files.size() > 1) arguments.showHelp(2);

  InstallQtChineseTranslation();

  try {
    TForm1 form;
    form.show();
    // From the event loop, so the window is up before the file is read or its error shown.
    if (!files.isEmpty())
      QTimer::singleShot(
          0, &form, [&form, path = files.constFirst()] { Guarded([&] { form.OpenFile(path); }); });
    return QApplication::exec();
  } catch (...) {
    ShowCurrentException();
    return 1;
  }
}
