#include "tests/support/ScriptedDialogs.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

const char* KindName(TScriptedDialogs::TKind kind) {
  switch (kind) {
    case TScriptedDialogs::TKind::Question: return "question";
    case TScriptedDialogs::TKind::Inform: return "OK message box";
    case TScriptedDialogs::TKind::Message: return "ShowMessage";
    case TScriptedDialogs::TKind::Error: return "error display";
    case TScriptedDialogs::TKind::Open: return "open dialog";
    case TScriptedDialogs::TKind::Save: return "save dialog";
    case TScriptedDialogs::TKind::SaveFile: return "save dialog of a file";
    case TScriptedDialogs::TKind::Folder: return "folder dialog";
    case TScriptedDialogs::TKind::Modal: return "modal form";
  }
  return "?";
}

}  // namespace

TScriptedDialogs::TScriptedDialogs() { SetDialogs(this); }

TScriptedDialogs::~TScriptedDialogs() {
  SetDialogs(nullptr);
  for (const TExpected& e : FExpected)
    ADD_FAILURE() << "expected " << KindName(e.Kind) << " \"" << e.Text.toStdString()
                  << "\" never came";
}

TScriptedDialogs& TScriptedDialogs::ExpectQuestion(const QString& text, TAnswer answer) {
  FExpected.push_back({TKind::Question, {}, text, answer, {}, {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectInform(const QString& caption, const QString& text) {
  FExpected.push_back({TKind::Inform, caption, text, {}, {}, {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectMessage(const QString& text) {
  FExpected.push_back({TKind::Message, {}, text, {}, {}, {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectError(const QString& part) {
  FExpected.push_back({TKind::Error, {}, part, {}, {}, {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectOpen(std::optional<QString> path) {
  FExpected.push_back({TKind::Open, {}, {}, {}, std::move(path), {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectSave(std::optional<QString> path,
                                               const QString& filterFormat) {
  FExpected.push_back({TKind::Save, {}, {}, {}, std::move(path), {}, filterFormat});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectSaveFile(const QString& caption,
                                                   std::optional<QString> path) {
  FExpected.push_back({TKind::SaveFile, caption, {}, {}, std::move(path), {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectFolder(const QString& caption,
                                                 std::optional<QString> path) {
  FExpected.push_back({TKind::Folder, caption, {}, {}, std::move(path), {}, {}});
  return *this;
}

TScriptedDialogs& TScriptedDialogs::ExpectModal(std::function<void(QDialog&)> script) {
  FExpected.push_back({TKind::Modal, {}, {}, {}, {}, std::move(script), {}});
  return *this;
}

std::optional<TScriptedDialogs::TExpected> TScriptedDialogs::Take(const TCall& call) {
  FCalls.push_back(call);
  const auto unexpected = [&](const char* why) {
    ADD_FAILURE() << why << ": " << KindName(call.Kind) << " caption \""
                  << call.Caption.toStdString() << "\" text \"" << call.Text.toStdString() << "\"";
    return std::nullopt;
  };
  if (FExpected.empty()) return unexpected("unexpected");
  TExpected next = FExpected.front();
  if (next.Kind != call.Kind) return unexpected("out of order");
  const bool textMatches =
      call.Kind == TKind::Error ? call.Text.contains(next.Text)
      : (call.Kind == TKind::Question || call.Kind == TKind::Inform || call.Kind == TKind::Message)
          ? call.Text == next.Text
          : true;
  const bool captionMatters =
      call.Kind == TKind::Inform || call.Kind == TKind::SaveFile || call.Kind == TKind::Folder;
  if (!textMatches || (captionMatters && call.Caption != next.Caption))
    return unexpected("different text");
  FExpected.pop_front();
  return next;
}

TAnswer TScriptedDialogs::AskYesNoCancel(QWidget* owner, const QString& caption,
                                         const QString& text) {
  const auto e = Take({TKind::Question, caption, text, owner});
  return e ? e->Answer : TAnswer::Cancel;
}

void TScriptedDialogs::Inform(QWidget* owner, const QString& caption, const QString& text) {
  Take({TKind::Inform, caption, text, owner});
}

void TScriptedDialogs::ShowMessage(const QString& text) { Take({TKind::Message, {}, text}); }

void TScriptedDialogs::ShowError(const QString& text) { Take({TKind::Error, {}, text}); }

std::optional<QString> TScriptedDialogs::OpenPictureFileName(QWidget* owner) {
  const auto e = Take({TKind::Open, {}, {}, owner});
  return e ? e->Path : std::nullopt;
}

std::optional<TSavePictureChoice> TScriptedDialogs::SavePictureFileName(QWidget* owner) {
  const auto e = Take({TKind::Save, {}, {}, owner});
  if (!e || !e->Path) return std::nullopt;
  return TSavePictureChoice{*e->Path, e->FilterFormat};
}

std::optional<QString> TScriptedDialogs::SaveFileName(QWidget* owner, const QString& caption,
                                                      const QString&) {
  const auto e = Take({TKind::SaveFile, caption, {}, owner});
  return e ? e->Path : std::nullopt;
}

std::optional<QString> TScriptedDialogs::FolderName(QWidget* owner, const QString& caption) {
  const auto e = Take({TKind::Folder, caption, {}, owner});
  return e ? e->Path : std::nullopt;
}

bool TScriptedDialogs::ExecModal(QDialog& dialog) {
  const auto e = Take({TKind::Modal, dialog.windowTitle(), {}, dialog.parentWidget()});
  if (!e) return false;
  dialog.setResult(QDialog::Rejected);
  dialog.show();
  e->Script(dialog);
  dialog.hide();
  return dialog.result() == QDialog::Accepted;
}
