// TForm1 under faults and long use: saves that fail (full disk, read-only folder, unwritable
// folder) from every command that saves, the most extreme typed templates, and a session that
// must leave no object behind.
#include <climits>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/imaging/Reference.h"
#include "tests/support/DialogInput.h"
#include "tests/support/FaultFolders.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/filter/UFilter.h"

namespace {

using namespace dialog_input;

using namespace window_text;

const QString GrayCaption = Source + Gray;
const QString GrayUnsaved = UnsavedQuestion(GrayCaption);

// The window shown with `source` on its source page. A base beside testing::Test or
// TestWithParam, so it shows the window from its constructor.
class ShownWithSource : public TMainWindowFixture<> {
protected:
  ShownWithSource() {
    EXPECT_TRUE(Show());
    SetSource(source);
  }

  const TBitmap source = RandomBitmap(13, 9, 1);
};

// --- saves that fail -----------------------------------------------------------------------

enum class TSaveCommand { Save, ClosePage, OpenFile, CloseWindow };

const char* CommandName(TSaveCommand command) {
  switch (command) {
    case TSaveCommand::Save: return "save";
    case TSaveCommand::ClosePage: return "close_page";
    case TSaveCommand::OpenFile: return "open_file";
    case TSaveCommand::CloseWindow: return "close_window";
  }
  return "";
}

class SaveFaultTest : public ShownWithSource,
                      public testing::TestWithParam<std::tuple<TFault, TSaveCommand>> {};

// The error is shown, the page stays open and unsaved, the command goes no further, and the
// file of that name is as it was.
TEST_P(SaveFaultTest, ShowsTheErrorAndKeepsThePageOpenAndUnsaved) {
  const auto [fault, command] = GetParam();
  const std::string old = "the old picture";
  const TFaultFolder folder(fault, old);
  if (!folder.SkipReason().empty()) GTEST_SKIP() << folder.SkipReason();
  Click("SpeedButtonGray");
  ASSERT_EQ(Pages()->count(), 2);
  TTabSheet* page = Page(1);

  const QString target = QString::fromStdString(folder.Existing());
  switch (command) {
    case TSaveCommand::Save:
      dialogs.ExpectSave(target).ExpectError(QStringLiteral("existing.bmp"));
      Click("SpeedButtonSaveAs");
      break;
    case TSaveCommand::ClosePage:
      dialogs.ExpectQuestion(CloseQuestion, TAnswer::Yes)
          .ExpectSave(target)
          .ExpectError(QStringLiteral("existing.bmp"));
      Click("SpeedButtonClose");
      break;
    case TSaveCommand::OpenFile:  // no open dialog follows
      dialogs.ExpectQuestion(GrayUnsaved, TAnswer::Yes)
          .ExpectSave(target)
          .ExpectError(QStringLiteral("existing.bmp"));
      Click("SpeedButtonFileOpen");
      break;
    case TSaveCommand::CloseWindow:
      dialogs.ExpectQuestion(GrayUnsaved, TAnswer::Yes)
          .ExpectSave(target)
          .ExpectError(QStringLiteral("existing.bmp"));
      EXPECT_FALSE(form.close());
      EXPECT_TRUE(form.isVisible());
      break;
  }
  EXPECT_TRUE(dialogs.AllConsumed());
  ASSERT_EQ(Pages()->count(), 2);
  EXPECT_EQ(Pages()->widget(1), page);
  EXPECT_EQ(Pages()->tabText(1), GrayCaption);
  EXPECT_EQ(page->Tag, 0);
  EXPECT_EQ(folder.ExistingContents(), old);
  EXPECT_EQ(folder.Entries(), QStringList{QStringLiteral("existing.bmp")});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFaultTest,
    testing::Combine(testing::Values(TFault::FullDisk, TFault::ReadOnlyFolder,
                                     TFault::UnwritableFolder),
                     testing::Values(TSaveCommand::Save, TSaveCommand::ClosePage,
                                     TSaveCommand::OpenFile, TSaveCommand::CloseWindow)),
    [](const auto& info) {
      return std::string(FaultName(std::get<0>(info.param))) + "_" +
             CommandName(std::get<1>(info.param));
    });

// --- extreme templates ---------------------------------------------------------------------

class ExtremeTemplateTest : public ShownWithSource, public testing::Test {};

// Every cell of the block typed as INT_MIN or INT_MAX: the listing shows them and the page
// holds the plain reference's result.
TEST_F(ExtremeTemplateTest, FiltersWithTheReferenceResult) {
  const struct {
    const char* Type;
    const char* Size;
    int Side;
    const char* Name;
  } filters[] = {{"模糊", "3*3", 3, "3*3 模糊处理"},
                 {"模糊", "7*7", 7, "7*7 模糊处理"},
                 {"中值", "3*3", 3, "3*3 中值滤波"},
                 {"中值", "7*7", 7, "7*7 中值滤波"}};
  for (const int weight : {INT_MIN, INT_MAX}) {
    for (const auto& filter : filters) {
      SCOPED_TRACE(std::string(filter.Name) + " of " + std::to_string(weight));
      const QString cell = QString::number(weight);
      QString listing;
      for (int r = 0; r < filter.Side; ++r) listing += (cell + u' ').repeated(filter.Side) + "\r\n";
      dialogs
          .ExpectModal([&](QDialog& dialog) {
            Pick(TypeList(dialog), QString::fromUtf8(filter.Type));
            Pick(SizeList(dialog), QString::fromUtf8(filter.Size));
            const int offset = (7 - filter.Side) / 2;
            for (int r = 0; r < filter.Side; ++r)
              for (int c = 0; c < filter.Side; ++c)
                Type(Cell(dialog, r + offset, c + offset), cell);
            Accept(dialog);
          })
          .ExpectInform(TemplateCaption, listing);
      Pages()->setCurrentIndex(0);
      Click("SpeedButtonSetMatrix");
      ASSERT_TRUE(dialogs.AllConsumed());

      TMatrix<int> matrix(filter.Side);
      for (int r = 0; r < filter.Side; ++r)
        for (int c = 0; c < filter.Side; ++c) matrix.SetAt(r, c, weight);
      const TBitmap expected = std::string(filter.Type) == "中值"
                                   ? Ref::Median(source, matrix)
                                   : *Ref::Convolve<__int128>(source, matrix);
      auto* page = static_cast<TTabSheet*>(Pages()->currentWidget());
      EXPECT_EQ(Pages()->tabText(Pages()->currentIndex()),
                QStringLiteral("源图->") + QString::fromUtf8(filter.Name));
      EXPECT_TRUE(form.ImageOfPage(page)->Picture() == expected);
      // The next template's page has the same caption; close this one unsaved.
      dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
      Click("SpeedButtonClose");
    }
  }
}

// --- long use ------------------------------------------------------------------------------

class SessionTest : public ShownWithSource, public testing::Test {};

// Pages added and closed and template dialogs opened and cancelled, again and again, leave no
// page, view, panel or dialog behind (LeakSanitizer checks what is no longer reachable).
TEST_F(SessionTest, AddingAndClosingLeavesNoObjectBehind) {
  const qsizetype objects = form.findChildren<QObject*>().size();
  for (int round = 0; round < 10; ++round) {
    Click("SpeedButtonGray");
    Click("SpeedButtonEquil");
    dialogs.ExpectModal([](QDialog& dialog) { dialog_input::Click(Button(dialog, "BitBtn2")); });
    Click("SpeedButtonSetMatrix");
    dialogs.ExpectQuestion(CloseQuestion, TAnswer::No).ExpectQuestion(CloseQuestion, TAnswer::No);
    Click("SpeedButtonClose");
    Click("SpeedButtonClose");
    ASSERT_EQ(Pages()->count(), 1);
  }
  EXPECT_TRUE(dialogs.AllConsumed());
  EXPECT_TRUE(form.findChildren<TForm2*>().isEmpty());
  EXPECT_EQ(form.findChildren<QObject*>().size(), objects);
}

}  // namespace
