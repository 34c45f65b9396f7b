#include "platform/services/Dialogs.h"

#include "platform/services/QtDialogs.h"

namespace {
IDialogs* InstalledDialogs = nullptr;
}

IDialogs& Dialogs() {
  if (InstalledDialogs) return *InstalledDialogs;
  static TQtDialogs qtDialogs;
  return qtDialogs;
}

void SetDialogs(IDialogs* dialogs) { InstalledDialogs = dialogs; }
