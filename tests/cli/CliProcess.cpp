#include "tests/cli/CliProcess.h"

#include <QProcess>

namespace {

TRun Run(const QString& program, const QStringList& args, const std::function<void()>& childSetup) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("CLI"), QStringLiteral(DIPDESK_CLI));
  process.setProcessEnvironment(environment);
  if (childSetup) process.setChildProcessModifier(childSetup);
  process.start(program, args);
  process.waitForFinished(60000);
  TRun run;
  if (process.exitStatus() == QProcess::NormalExit) run.ExitCode = process.exitCode();
  run.Out = process.readAllStandardOutput().toStdString();
  run.Err = process.readAllStandardError().toStdString();
  return run;
}

}  // namespace

TRun RunCli(const QStringList& args, const std::function<void()>& childSetup) {
  return Run(QStringLiteral(DIPDESK_CLI), args, childSetup);
}

TRun RunShell(const std::string& script) {
  return Run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromStdString(script)}, {});
}

QStringList Args(std::initializer_list<std::string> args) {
  QStringList list;
  for (const std::string& arg : args) list << QString::fromStdString(arg);
  return list;
}
