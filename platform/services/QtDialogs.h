#pragma once

#include <QPointer>

#include "platform/services/Dialogs.h"

class QFileDialog;

// IDialogs on Qt's message boxes and file dialogs.
class TQtDialogs : public IDialogs {
public:
  TAnswer AskYesNoCancel(QWidget* owner, const QString& caption, const QString& text) override;
  void Inform(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  std::optional<QString> OpenPictureFileName(QWidget* owner) override;
  std::optional<TSavePictureChoice> SavePictureFileName(QWidget* owner) override;
  std::optional<QString> SaveFileName(QWidget* owner, const QString& caption,
                                      const QString& filters) override;
  std::optional<QString> FolderName(QWidget* owner, const QString& caption) override;
  bool ExecModal(QDialog& dialog) override;

private:
  // One open and one save dialog, made at first use and kept (owned by their owner window), so
  // each opens where the last one ended: the open dialog in its folder, the save dialog, which
  // every page save and the histogram save share, in its folder with the last file name.
  QPointer<QFileDialog> FOpenDialog;
  QPointer<QFileDialog> FSaveDialog;
};
