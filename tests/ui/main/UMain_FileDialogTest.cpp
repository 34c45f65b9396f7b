// TForm1 with Qt's own file dialogs (the questions still scripted): what each dialog shows when
// it opens again, worked as a user would.
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/files/PictureFile.h"
#include "platform/services/QtDialogs.h"
#include "tests/support/DialogInput.h"  // readable QString failures
#include "tests/support/MainWindowFixture.h"

namespace {

class TQtFileDialogs : public TScriptedDialogs {
public:
  std::optional<QString> OpenPictureFileName(QWidget* owner) override {
    return FQt.OpenPictureFileName(owner);
  }
  std::optional<TSavePictureChoice> SavePictureFileName(QWidget* owner) override {
    return FQt.SavePictureFileName(owner);
  }

private:
  TQtDialogs FQt;
};

// What a file dialog showed when it opened.
struct TShown {
  QFileDialog* Dialog = nullptr;
  QString Folder;
  QString FileName;
  QStringList Filters;
  QString Filter;  // the one chosen when it showed
};

QString Canonical(const QString& folder) { return QFileInfo(folder).canonicalFilePath(); }

class FileDialogTest : public TPictureFolder,
                       public TMainWindowFixture<TQtFileDialogs>,
                       public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(Show());
    SetSource(source);
  }
  void TearDown() override { EXPECT_TRUE(dialogs.AllConsumed()); }

  // Once the next file dialog shows, notes what it shows into `shown`, then chooses `path`
  // (typed into the name box, after `filterSteps` steps down the file type list) or, for
  // nothing, cancels.
  void WhenAFileDialogShows(TShown& shown, std::optional<QString> path, int filterSteps = 0) {
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &shown, path, filterSteps] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      poll->deleteLater();
      poll->stop();
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      QStringList filters;
      for (int i = 0; i < types->count(); ++i) filters << types->itemText(i);
      shown = {dialog, dialog->directory().absolutePath(), name->text(), filters,
               types->currentText()};
      for (int i = 0; i < filterSteps; ++i) QTest::keyClick(types, Qt::Key_Down);
      if (path) {
        name->setText(*path);
        QTest::keyClick(name, Qt::Key_Return);
      } else {
        dialog->reject();
      }
    });
    poll->start(5);
  }

  const TBitmap source = RandomBitmap(13, 9, 1);
};

TEST_F(FileDialogTest, EveryPageAndTheHistogramShareOneSaveDialogThatKeepsTheLastFileName) {
  Click("SpeedButtonGray");
  TShown first, second, third;
  WhenAFileDialogShows(first, PathOf("grey.bmp"));
  Click("SpeedButtonSaveAs");
  ASSERT_NE(first.Dialog, nullptr);
  EXPECT_TRUE(QFile::exists(PathOf("grey.bmp")));

  Click("SpeedButtonEquil");
  WhenAFileDialogShows(second, std::nullopt);
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(second.Dialog, first.Dialog);
  EXPECT_EQ(Canonical(second.Folder), Canonical(folder.path()));
  EXPECT_EQ(second.FileName, QStringLiteral("grey.bmp"));

  ClickHeader("PanelTable");
  WhenAFileDialogShows(third, PathOf("histogram.bmp"));
  Click("SpeedButtonSaveTable");
  EXPECT_EQ(third.Dialog, first.Dialog);
  EXPECT_EQ(Canonical(third.Folder), Canonical(folder.path()));
  EXPECT_EQ(third.FileName, QStringLiteral("grey.bmp"));
  EXPECT_TRUE(QFile::exists(PathOf("histogram.bmp")));
}

TEST_F(FileDialogTest, TheSaveDialogOffersBmpFirstThenTheOtherFormatsEachAddingItsSuffix) {
  Click("SpeedButtonGray");
  TShown bmp, png;
  WhenAFileDialogShows(bmp, PathOf("bare"));
  Click("SpeedButtonSaveAs");
  EXPECT_EQ(bmp.Filters,
            (QStringList{QStringLiteral("位图文件 (*.bmp)"), QStringLiteral("PNG 图像 (*.png)"),
                         QStringLiteral("TIFF 图像 (*.tif *.tiff)"),
                         QStringLiteral("JPEG 图像 (*.jpg *.jpeg)"),
                         QStringLiteral("WebP 图像 (*.webp)"), QStringLiteral("所有文件 (*)")}));
  EXPECT_EQ(bmp.Filter, QStringLiteral("位图文件 (*.bmp)"));
  EXPECT_EQ(LoadPicture(PathOf("bare.bmp").toStdString()), PictureOf(1));

  WhenAFileDialogShows(png, PathOf("bare"), 1);
  Click("SpeedButtonSaveAs");
  QFile file(PathOf("bare.png"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(4).startsWith("\x89PNG"));
  EXPECT_EQ(LoadPicture(PathOf("bare.png").toStdString()), PictureOf(1));
}

TEST_F(FileDialogTest, TheOpenDialogStartsInTheFolderOfTheLastFileOpened) {
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("pictures")));
  const TBitmap photo = RandomBitmap(7, 5, 2);
  TShown first, second;
  WhenAFileDialogShows(first, WritePng("pictures/photo.png", photo));
  Click("SpeedButtonFileOpen");
  ASSERT_NE(first.Dialog, nullptr);
  EXPECT_EQ(PictureOf(0), photo);

  WhenAFileDialogShows(second, std::nullopt);
  Click("SpeedButtonFileOpen");
  EXPECT_EQ(second.Dialog, first.Dialog);
  EXPECT_EQ(Canonical(second.Folder), Canonical(PathOf("pictures")));
}

}  // namespace
