// IDialogs for tests: every question, message and file dialog must have been expected, in
// order, with its answer; anything else fails the test. Installs itself for its lifetime.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "platform/services/Dialogs.h"

class TScriptedDialogs : public IDialogs {
public:
  enum class TKind { Question, Inform, Message, Error, Open, Save, SaveFile, Folder, Modal };

  struct TCall {
    TKind Kind;
    QString Caption;
    QString Text;
    QWidget* Owner = nullptr;
  };

  TScriptedDialogs();
  ~TScriptedDialogs() override;  // fails the test if an expected call never came

  // A Yes/No/Cancel question with exactly this text.
  TScriptedDialogs& ExpectQuestion(const QString& text, TAnswer answer);
  // An OK message box (Inform) with exactly this caption and text.
  TScriptedDialogs& ExpectInform(const QString& caption, const QString& text);
  // ShowMessage with exactly this text.
  TScriptedDialogs& ExpectMessage(const QString& text);
  // The error display, with a message that contains `part`.
  TScriptedDialogs& ExpectError(const QString& part);
  // The open- or save-picture dialog, answered with a path or cancelled (nullopt); the save
  // dialog with its name filter left at BMP or chosen (TSavePictureChoice::FilterFormat).
  TScriptedDialogs& ExpectOpen(std::optional<QString> path);
  TScriptedDialogs& ExpectSave(std::optional<QString> path,
                               const QString& filterFormat = QStringLiteral("bmp"));
  // The save dialog of another kind of file with this caption, or the folder dialog with
  // this caption, answered with a path or cancelled.
  TScriptedDialogs& ExpectSaveFile(const QString& caption, std::optional<QString> path);
  TScriptedDialogs& ExpectFolder(const QString& caption, std::optional<QString> path);
  // A modal form: `script` works the form (clicks, typing) while it is shown; the form ends
  // with OK when it accepted itself (QDialog::accept) by the time the script returns.
  TScriptedDialogs& ExpectModal(std::function<void(QDialog&)> script);

  // Every call made so far, expected or not.
  const std::vector<TCall>& Calls() const { return FCalls; }
  bool AllConsumed() const { return FExpected.empty(); }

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
  struct TExpected {
    TKind Kind;
    QString Caption;
    QString Text;  // exact, or a part for errors
    TAnswer Answer = TAnswer::Cancel;
    std::optional<QString> Path;
    std::function<void(QDialog&)> Script;
    QString FilterFormat;  // the save dialog's
  };

  // Records the call and takes the next expectation if it is of this kind and text;
  // otherwise fails the test and returns nothing.
  std::optional<TExpected> Take(const TCall& call);

  std::deque<TExpected> FExpected;
  std::vector<TCall> FCalls;
};
