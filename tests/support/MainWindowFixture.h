// TForm1 for the GUI tests and benchmarks: the window's own texts, the plots the tests compare
// with, and the window with every question answered by scripted dialogs, its controls found by
// name. Random pictures come from tests/imaging/Fixtures.h.
#pragma once

#include <ostream>

#include <QAbstractButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "imaging/Bitmap.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/TabSheet.h"
#include "tests/imaging/Fixtures.h"
#include "tests/support/DialogInput.h"
#include "tests/support/ScriptedDialogs.h"
#include "ui/main/UMain.h"

// Failures name the bitmap's size rather than dumping its bytes.
void PrintTo(const TBitmap& bitmap, std::ostream* out);

namespace window_text {

// Page captions: the source page, and what each operation adds to the caption it works on.
inline const QString Source = QStringLiteral("源图");
inline const QString Gray = QStringLiteral("->灰度变换");
inline const QString Equalised = QStringLiteral("->直方图均衡处理");
inline const QString Stretched = QStringLiteral("->线性拉伸变换");

// Asked when the active unsaved page is closed.
inline const QString CloseQuestion = QStringLiteral("当前图片没有保存，是否继续操作并保存");
// Asked for each unsaved page before a file opens or the window closes.
QString UnsavedQuestion(const QString& caption);

// The filter command's listing of the template, and its refusal of an all-zero one.
inline const QString TemplateCaption = QStringLiteral("模板");
inline const QString Refusal = QStringLiteral("所选矩阵元素不能全为零！");

}  // namespace window_text

// The histogram plot the window draws of `bitmap`.
TBitmap HistogramOf(const TBitmap& bitmap);

// TForm1 and the dialogs that answer it (TScriptedDialogs or a subclass of it). Not shown
// until Show(), so that a test can prepare first.
template <class TDialogs = TScriptedDialogs>
class TMainWindowFixture {
public:
  // False when the window never reached the (offscreen) screen.
  [[nodiscard]] bool Show() {
    form.show();
    return QTest::qWaitForWindowExposed(&form);
  }
  // For keyboard input: false when the window never became active.
  [[nodiscard]] bool Activate() {
    form.activateWindow();
    return QTest::qWaitForWindowActive(&form);
  }

  template <class T = QWidget>
  T* Find(const char* name) {
    T* widget = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* button) {
    QTest::mouseClick(Find<QAbstractButton>(button), Qt::LeftButton);
  }
  // Opens the section under that header.
  void ClickHeader(const char* header) { QTest::mouseClick(Find<TPanel>(header), Qt::LeftButton); }

  QTabWidget* Pages() { return Find<QTabWidget>("PageControlImage"); }
  QStringList Captions() {
    QStringList captions;
    for (int i = 0; i < Pages()->count(); ++i) captions << Pages()->tabText(i);
    return captions;
  }
  TTabSheet* Page(int index) { return static_cast<TTabSheet*>(Pages()->widget(index)); }
  TImageView* ViewOf(int index) { return form.ImageOfPage(Page(index)); }
  const TBitmap& PictureOf(int index) { return ViewOf(index)->Picture(); }
  const TBitmap& Histogram() { return Find<TImageView>("ImageTable")->Picture(); }

  // "转换" with these break points, its message expected.
  void Stretch(int r1, int s1, int r2, int s2) {
    Find<QSpinBox>("UpDownR1")->setValue(r1);
    Find<QSpinBox>("UpDownS1")->setValue(s1);
    Find<QSpinBox>("UpDownR2")->setValue(r2);
    Find<QSpinBox>("UpDownS2")->setValue(s2);
    dialogs.ExpectMessage(
        QStringLiteral("R1 = %1, S1 = %2, R2 = %3, S2 = %4\r\nWidth = 167,Height = 111")
            .arg(r1)
            .arg(s1)
            .arg(r2)
            .arg(s2));
    Click("SpeedButtonConfirm");
  }
  // The filter command with the template typed cell by cell under `type`.
  void Filter(const char* type, const TMatrix<int>& matrix) {
    using namespace dialog_input;
    const int n = matrix.Size();
    dialogs.ExpectModal([&](QDialog& dialog) {
      Pick(TypeList(dialog), QString::fromUtf8(type));
      Pick(SizeList(dialog), QStringLiteral("%1*%1").arg(n));
      const int offset = (7 - n) / 2;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          Type(Cell(dialog, r + offset, c + offset), QString::number(matrix.At(r, c)));
      Accept(dialog);
    });
    QString listing;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) listing += QStringLiteral("%1 ").arg(matrix.At(r, c));
      listing += QStringLiteral("\r\n");
    }
    dialogs.ExpectInform(window_text::TemplateCaption, listing);
    Click("SpeedButtonSetMatrix");
  }
  void SetSource(const TBitmap& bitmap) { form.SetSourcePicture(bitmap, {}); }

  TDialogs dialogs;  // outlives the form
  TForm1 form;
};

// A temporary folder for the picture files a test opens and saves.
class TPictureFolder {
public:
  QString PathOf(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
  // A picture file written by Qt's own writer, for the open command to read.
  QString WritePng(const char* name, const TBitmap& bitmap) const;

  QTemporaryDir folder;
};
