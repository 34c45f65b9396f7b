// Every question, message and file dialog the forms show goes through IDialogs, so tests can
// script the answers (tests/support/ScriptedDialogs.h) and the program uses Qt's (QtDialogs).
#pragma once

#include <optional>

#include <QString>

#include "imaging/Bitmap.h"

class QDialog;
class QWidget;

enum class TAnswer { Yes, No, Cancel };

// What the save-picture dialog was accepted with: the file name and the format of the name
// filter chosen with it ("bmp", "png", "tiff", "jpeg", "webp"; empty for all files).
struct TSavePictureChoice {
  QString Path;
  QString FilterFormat;
};

class IDialogs {
public:
  virtual ~IDialogs() = default;

  // A modal question with buttons Yes, No and Cancel, owned by `owner`.
  virtual TAnswer AskYesNoCancel(QWidget* owner, const QString& caption, const QString& text) = 0;
  // A modal message with one OK button; `owner` may be null.
  virtual void Inform(QWidget* owner, const QString& caption, const QString& text) = 0;
  // The program's plain message (captioned with the application's name), one OK button.
  virtual void ShowMessage(const QString& text) = 0;
  // The application's error display: a modal error box with the message.
  virtual void ShowError(const QString& text) = 0;
  // The open-picture dialog: every format Qt's reader knows, plus all files.
  virtual std::optional<QString> OpenPictureFileName(QWidget* owner) = 0;
  // The save-picture dialog: BMP first and by default, then PNG, TIFF, JPEG and WebP.
  virtual std::optional<TSavePictureChoice> SavePictureFileName(QWidget* owner) = 0;
  // A save dialog for a file of another kind (a figure, a table): `filters` are name filters
  // ("PNG 图像 (*.png);;SVG 图像 (*.svg)"), and the chosen one's suffix goes on a bare name.
  virtual std::optional<QString> SaveFileName(QWidget* owner, const QString& caption,
                                              const QString& filters) = 0;
  // A folder to write into, made when a typed one is missing.
  virtual std::optional<QString> FolderName(QWidget* owner, const QString& caption) = 0;
  // Shows a form modally; true when it ended with OK (accepted).
  virtual bool ExecModal(QDialog& dialog) = 0;
};

// The dialogs in use: QtDialogs unless a test installed its own.
IDialogs& Dialogs();
// Installs `dialogs` (not owned) for the whole program; nullptr restores Qt's dialogs.
void SetDialogs(IDialogs* dialogs);

// Writes `picture` to the file the save dialog was accepted with, in the format its name or
// filter chooses (WindowSaveEncoding, PictureFile.h). Throws EPictureError.
void SaveChosenPicture(const TBitmap& picture, const TSavePictureChoice& choice);

inline void ShowMessage(const QString& text) { Dialogs().ShowMessage(text); }
