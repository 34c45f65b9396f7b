// The error display of every handler (Guarded) speaks Chinese, whatever was thrown: our own
// errors in their Chinese words, a library's with its English text after them in brackets.
#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/files/FileErrors.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Guard.h"
#include "platform/services/StrToInt.h"

namespace {

// Dialogs that only note the error shown.
class TErrorNote : public IDialogs {
public:
  TAnswer AskYesNoCancel(QWidget*, const QString&, const QString&) override {
    return TAnswer::Cancel;
  }
  void Inform(QWidget*, const QString&, const QString&) override {}
  void ShowMessage(const QString&) override {}
  void ShowError(const QString& text) override { Shown = text; }
  std::optional<QString> OpenPictureFileName(QWidget*) override { return std::nullopt; }
  std::optional<TSavePictureChoice> SavePictureFileName(QWidget*) override { return std::nullopt; }
  std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> FolderName(QWidget*, const QString&) override { return std::nullopt; }
  bool ExecModal(QDialog&) override { return false; }

  QString Shown;
};

TEST(Guard, ShowsEveryErrorInChinese) {
  const struct {
    const char* Name;
    std::function<void()> Throw;
    QString Shown;
  } cases[] = {
      {"an errno the old table lacked",
       [] { throw EPictureError(TFileAction::Save, "a.bmp", TFileFault::System, {EMFILE}); },
       QStringLiteral("无法保存“a.bmp”：本程序打开的文件太多")},
      {"a network file system's error",
       [] { throw EPictureError(TFileAction::Open, "a.png", TFileFault::System, {ESTALE}); },
       QStringLiteral("无法打开“a.png”：网络文件已失效，请重新打开")},
      {"an errno no call on files gives",
       [] { throw EPictureError(TFileAction::Open, "a.png", TFileFault::System, {4000}); },
       QStringLiteral("无法打开“a.png”：系统错误，错误号 4000（unknown error 4000）")},
      {"no memory", [] { throw std::bad_alloc(); }, QStringLiteral("内存不足，操作没有完成")},
      {"no thread", [] { throw std::system_error(EAGAIN, std::system_category(), "thread"); },
       QStringLiteral("操作没有完成：资源暂时不可用，请稍后再试")},
      {"a library's exception", [] { throw std::length_error("vector::_M_default_append"); },
       QStringLiteral("程序出错，操作没有完成（vector::_M_default_append）")},
      {"a cell that is no integer", [] { StrToInt(QStringLiteral("1x")); },
       QStringLiteral("“1x”不是有效的整数")},
      {"not an exception", [] { throw 42; }, QStringLiteral("程序出错，操作没有完成")},
  };
  TErrorNote dialogs;
  SetDialogs(&dialogs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dialogs.Shown.clear();
    Guarded(c.Throw);
    EXPECT_EQ(dialogs.Shown.toStdString(), c.Shown.toStdString());
  }
  SetDialogs(nullptr);
}

}  // namespace
