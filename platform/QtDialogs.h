#pragma once

#include "Dialogs.h"

// IDialogs on Qt's message boxes and file dialogs.
class TQtDialogs : public IDialogs {
public:
  TAnswer AskYesNoCancel(QWidget* owner, const QString& caption, const QString& text) override;
  void Inform(QWidget* owner, const QString& caption, const QString& text) override;
  void ShowMessage(const QString& text) override;
  void ShowError(const QString& text) override;
  std::optional<QString> OpenPictureFileName(QWidget* owner) override;
  std::optional<QString> SavePictureFileName(QWidget* owner) override;
  bool ExecModal(QDialog& dialog) override;
};
