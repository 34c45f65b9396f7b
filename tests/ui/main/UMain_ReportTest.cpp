// The lab report, exported from the window as a user does: its HTML read back by an XML
// reader finds every page's caption, picture, histogram and command, every picture equals its
// page, and recipe.sh, run by sh in an empty folder, writes files identical (cmp) to the pages
// the window saves as BMP.
#include <map>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "imaging/PointTable.h"
#include "imaging/Presets.h"
#include "platform/files/PictureFile.h"
#include "platform/pages/PageCommand.h"
#include "platform/pages/PageHistogram.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

// What the report says of one page.
struct TReportedPage {
  QString Caption, Picture, Histogram, Data, Command, Step;
  QStringList TemplateCells;
};

// Reads index.html as XML: it must be well formed, which a browser takes too. `sourceFile` is
// the name the header gives the source file.
std::vector<TReportedPage> ReadReport(const QString& path, QString& sourceFile, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("no ") + path;
    return {};
  }
  QXmlStreamReader html(&file);
  std::vector<TReportedPage> pages;
  QString table;  // the class of the table last begun
  while (!html.atEnd()) {
    if (html.readNext() != QXmlStreamReader::StartElement) continue;
    const QString kind = html.attributes().value(QStringLiteral("class")).toString();
    const auto name = html.name();
    if (name == u"span" && kind == u"file") sourceFile = html.readElementText();
    if (name == u"section" && kind == u"page") pages.emplace_back();
    if (pages.empty()) continue;
    TReportedPage& page = pages.back();
    const QString source = html.attributes().value(QStringLiteral("src")).toString();
    if (name == u"img" && kind == u"picture") page.Picture = source;
    if (name == u"img" && kind == u"histogram") page.Histogram = source;
    if (name == u"a") page.Data = html.attributes().value(QStringLiteral("href")).toString();
    if (name == u"h2") page.Caption = html.readElementText();
    if (name == u"p" && kind == u"step") page.Step = html.readElementText();
    if (name == u"pre") page.Command = html.readElementText();
    if (name == u"table") table = kind;
    if (name == u"td" && table == u"template") page.TemplateCells << html.readElementText();
  }
  if (html.hasError()) error = html.errorString();
  return pages;
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReportTest : public TPictureFolder, public TMainWindowFixture<>, public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(Show());
  }
  void TearDown() override { EXPECT_TRUE(dialogs.AllConsumed()); }

  const TBitmap source = RandomBitmap(41, 33, 12);
};

TEST_F(ReportTest, TheReportShowsEveryPageAndItsRecipeRebuildsThemByteForByte) {
  // A name sh would take apart unquoted.
  const QString sourcePath = PathOf("it's a \"photo\" $HOME `x` ; &.bmp");
  SavePicture(source, sourcePath.toStdString());
  dialogs.ExpectOpen(sourcePath);
  Click("SpeedButtonFileOpen");
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  Pages()->setCurrentIndex(1);
  Stretch(60, 20, 190, 235);
  Pages()->setCurrentIndex(1);
  Stretch(30, 0, 220, 255);
  Filter("平滑", MatrixOf(3, {0, -1, 0, -1, 5, -1, 0, -1, 0}));
  Pages()->setCurrentIndex(0);
  Filter("中值", *PresetMatrix(PresetTypeMedian, 5));
  const int count = Pages()->count();
  ASSERT_EQ(count, 7);

  // From the tab's context menu, into a folder that does not exist yet.
  const QString reportFolder = PathOf("reports/week 3");
  dialogs.ExpectFolder(QStringLiteral("导出实验报告"), reportFolder)
      .ExpectMessage(
          QStringLiteral(
              "实验报告已写入“%1”：在浏览器中打开 index.html，打印为 PDF 时每页一个结果。")
              .arg(reportFolder));
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      if (action->text().startsWith(QStringLiteral("导出实验报告…"))) {
        menu->close();
        action->trigger();
        return;
      }
    menu->close();
    FAIL() << "no menu entry";
  });
  QTabBar* tabs = Pages()->tabBar();
  emit tabs->customContextMenuRequested(tabs->tabRect(2).center());

  QString error, sourceFile;
  const std::vector<TReportedPage> reported =
      ReadReport(QDir(reportFolder).filePath(QStringLiteral("index.html")), sourceFile, error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(sourceFile, QFileInfo(sourcePath).fileName());
  // The progress bar counted every file (a picture, a figure with its table a page, the HTML
  // and the recipe) and is gone.
  const auto* progress = Find<QProgressBar>("ReportProgress");
  EXPECT_EQ(progress->maximum(), 2 * count + 2);
  EXPECT_EQ(progress->value(), progress->maximum());
  EXPECT_FALSE(progress->isVisible());
  ASSERT_EQ(int(reported.size()), count);
  std::vector<const TPageRecord*> records;
  for (int i = 0; i < count; ++i) records.push_back(form.RecordOfPage(Page(i)).get());
  const std::vector<std::string> stems = PageFileStems(records);
  const QDir report(reportFolder);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(Pages()->tabText(i).toStdString());
    const TReportedPage& page = reported[std::size_t(i)];
    const TPageRecord& record = *records[std::size_t(i)];
    const QString name = QStringLiteral("%1-%2")
                             .arg(i, 2, 10, QChar(u'0'))
                             .arg(QString::fromStdString(stems[std::size_t(i)]));
    EXPECT_EQ(page.Caption, Pages()->tabText(i));
    EXPECT_FALSE(page.Step.isEmpty());
    EXPECT_EQ(page.Picture, QStringLiteral("pages/") + name + QStringLiteral(".png"));
    EXPECT_EQ(LoadPicture(report.filePath(page.Picture).toStdString()), *record.Picture);
    EXPECT_EQ(page.Histogram, QStringLiteral("histograms/") + name + QStringLiteral(".png"));
    const TBitmap figure = LoadPicture(report.filePath(page.Histogram).toStdString());
    EXPECT_EQ(figure.Width(), 640);
    const THistogramFigure counts = HistogramFigureOfPage(record);
    EXPECT_EQ(FileBytes(report.filePath(page.Data)).toStdString(),
              CsvText(HistogramTable(counts.Page, counts.Input, counts.Table)));
    if (i == 0) {
      EXPECT_TRUE(page.Command.isEmpty());
      continue;
    }
    EXPECT_EQ(page.Command.toStdString(), *RebuildCommand(record, name.toStdString() + ".bmp"));
    if (const auto* filter = std::get_if<TFilterStep>(&*record.Step)) {
      QStringList cells;
      for (int r = 0; r < filter->Matrix.Size(); ++r)
        for (int c = 0; c < filter->Matrix.Size(); ++c)
          cells << QString::number(filter->Matrix.At(r, c));
      EXPECT_EQ(page.TemplateCells, cells);
    }
  }
  // Two stretches of the same page keep their names apart.
  EXPECT_EQ(stems[3], "gray-stretch");
  EXPECT_EQ(stems[4], "gray-stretch-2");

  // The recipe in an empty folder, against each page saved from the window.
  QTemporaryDir work;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PATH"), QStringLiteral(DIPDESK_CLI_DIR ":") +
                                                 environment.value(QStringLiteral("PATH")));
  QProcess shell;
  shell.setProcessEnvironment(environment);
  shell.setWorkingDirectory(work.path());
  shell.start(QStringLiteral("sh"), {report.filePath(QStringLiteral("recipe.sh"))});
  ASSERT_TRUE(shell.waitForFinished(60000));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), count - 1);
  for (int i = 1; i < count; ++i) {
    SCOPED_TRACE(stems[std::size_t(i)]);
    Pages()->setCurrentIndex(i);
    const QString saved = PathOf("window.bmp");
    dialogs.ExpectSave(saved);
    Click("SpeedButtonSaveAs");
    const QString rebuilt = QDir(work.path())
                                .filePath(QStringLiteral("%1-%2.bmp")
                                              .arg(i, 2, 10, QChar(u'0'))
                                              .arg(QString::fromStdString(stems[std::size_t(i)])));
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {saved, rebuilt}), 0);
  }
}

TEST_F(ReportTest, CtrlEAsksForAFolderAndCancelWritesNothing) {
  SetSource(source);
  Click("SpeedButtonGray");
  dialogs.ExpectFolder(QStringLiteral("导出实验报告"), std::nullopt);
  ASSERT_TRUE(Activate());
  QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
