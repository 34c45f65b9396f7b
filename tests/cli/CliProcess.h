// Running dipdesk-cli, or a shell line that runs it, as a process with no display, as in a
// batch job (DISPLAY and QT_QPA_PLATFORM removed).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <QStringList>

struct TRun {
  int ExitCode = -1;  // -1 when the process crashed
  std::string Out, Err;
};

TRun RunCli(const QStringList& args, const std::function<void()>& childSetup = {});

// `script` run by sh, with $CLI the tool's path.
TRun RunShell(const std::string& script);

QStringList Args(std::initializer_list<std::string> args);
