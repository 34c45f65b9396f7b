#include "platform/services/Dialogs.h"

#include "platform/files/FileNames.h"
#include "platform/files/PictureFile.h"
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

void SaveChosenPicture(const TBitmap& picture, const TSavePictureChoice& choice) {
  const std::string path = FileNameBytes(choice.Path);
  SavePicture(picture, path, WindowSaveEncoding(path, choice.FilterFormat.toStdString()));
}
