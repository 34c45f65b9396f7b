// dipdesk: the main window and its event loop. `dipdesk FILE` opens FILE as "打开" would.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>
#include <QTimer>

#include "platform/files/FileNames.h"
#include "platform/files/InputFile.h"
#include "platform/services/Guard.h"
#include "platform/services/InterfaceScale.h"
#include "platform/services/TestProbe.h"
#include "platform/services/Translation.h"
#include "ui/main/UMain.h"

namespace {

void DescribeArguments(QCommandLineParser& arguments) {
  arguments.setApplicationDescription(
      QStringLiteral("Classroom digital image processing: grey levels, histograms, filters."));
  arguments.addHelpOption();
  arguments.addVersionOption();
  arguments.addOption({QStringLiteral("scale"),
                       QStringLiteral("Draw the whole interface F times larger, 1 to 3 (kept from "
                                      "the window's own choice when not given)."),
                       QStringLiteral("F")});
  arguments.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("a picture to open"),
                                  QStringLiteral("[FILE]"));
}

// Help and version are printed by a core application, before the window system is needed, so
// they work without a display. Anything else waits for QApplication, which takes Qt's own
// options (-platform ...) out first.
void PrintHelpOrVersionWhenAsked(int argc, char* argv[]) {
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
    for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
      if (std::string_view(argv[i]) == option) {
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(DIPDESK_VERSION));
        QCommandLineParser arguments;
        DescribeArguments(arguments);
        arguments.process(application);  // prints and exits
      }
}

std::vector<QString>& HeldMessages() {
  static std::vector<QString> held;
  return held;
}

// Qt ends a program it can give no display with an abort (a core file) and advice to
// reinstall. While the application starts, Qt's messages are held back: on its fatal one a
// single line says what to do instead and the program exits 1.
void HoldOrRefuse(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fputs("dipdesk: no display; use dipdesk-cli for files, or QT_QPA_PLATFORM=offscreen\n",
               stderr);
    std::_Exit(1);
  }
  HeldMessages().push_back(qFormatLogMessage(type, context, text));
}

std::unique_ptr<QApplication> StartApplication(int& argc, char* argv[]) {
  const QtMessageHandler previous = qInstallMessageHandler(HoldOrRefuse);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  for (const QString& message : HeldMessages()) std::fprintf(stderr, "%s\n", qPrintable(message));
  HeldMessages().clear();
  return application;
}

}  // namespace

int main(int argc, char* argv[]) {
  OpenClosedStandardDescriptors();
  PrintHelpOrVersionWhenAsked(argc, argv);
  const bool scaleUsable = UseInterfaceScale(argc, argv);
  const std::unique_ptr<QApplication> application = StartApplication(argc, argv);
  QApplication::setApplicationName(QStringLiteral("dipdesk"));
  QApplication::setOrganizationName(QStringLiteral("dipdesk"));  // settings in ~/.config/dipdesk
  QApplication::setApplicationVersion(QStringLiteral(DIPDESK_VERSION));
  // Ties the window to the installed .desktop file and icon (their names in the shell).
  QGuiApplication::setDesktopFileName(QStringLiteral(DIPDESK_APP_ID));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(DIPDESK_APP_ID)));

  QCommandLineParser arguments;
  DescribeArguments(arguments);
  arguments.process(*application);
  const QStringList files = arguments.positionalArguments();
  if (files.size() > 1) arguments.showHelp(2);
  if (!scaleUsable) {
    std::fprintf(stderr, "dipdesk: --scale takes a number from 1 to 3, not '%s'\n",
                 qPrintable(arguments.value(QStringLiteral("scale"))));
    return 2;
  }

  InstallQtChineseTranslation();
  InstallTestProbeWhenAsked();

  try {
    TForm1 form;
    form.show();
    // From the event loop, so the window is up before the file is read or its error shown.
    // The name's own bytes: Qt's text of a name that is not UTF-8 names no file.
    if (!files.isEmpty())
      QTimer::singleShot(0, &form, [&form, path = ArgumentBytes(argc, argv, files.constFirst())] {
        Guarded([&] { form.OpenFile(path); });
      });
    return QApplication::exec();
  } catch (...) {
    ShowCurrentException();
    return 1;
  }
}
