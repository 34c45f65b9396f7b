// Qt's message boxes show every text as it stands: what a user typed is never taken for markup.
#include <functional>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/services/QtDialogs.h"

namespace {

// Runs `show` and, once its box is up, reads the box's text label and closes the box.
void ReadShownBox(const std::function<void()>& show, QString& shownText, Qt::TextFormat& format) {
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    shownText = label->text();
    format = label->textFormat();
    box->done(QMessageBox::Cancel);
  });
  show();
}

TEST(QtDialogs, ShowTypedMarkupAsPlainText) {
  TQtDialogs dialogs;
  // A caption with a size typed as "<b>3*3</b>" in the unsaved-page question, and a cell
  // typed as "<u>5" in the conversion error.
  const QString question = QStringLiteral("源图-><b>3*3</b>中值滤波 没有保存，是否继续操作并保存");
  const QString error = QStringLiteral("“<u>5”不是有效的整数");
  const struct {
    const char* Name;
    std::function<void()> Show;
    QString Text;
  } cases[] = {
      {"question", [&] { dialogs.AskYesNoCancel(nullptr, QStringLiteral("注意"), question); },
       question},
      {"inform", [&] { dialogs.Inform(nullptr, QStringLiteral("注意"), question); }, question},
      {"message", [&] { dialogs.ShowMessage(error); }, error},
      {"error", [&] { dialogs.ShowError(error); }, error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    ReadShownBox(c.Show, shown, format);
    EXPECT_EQ(shown, c.Text);
    EXPECT_EQ(format, Qt::PlainText);
  }
}

}  // namespace
