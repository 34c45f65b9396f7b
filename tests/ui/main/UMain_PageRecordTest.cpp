// The page records behind TForm1's pages: what each command writes into the record of the page
// it adds, the saved flag under the page's Tag, and the pictures shared, never copied.
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "imaging/Convolve.h"
#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Recipe.h"
#include "imaging/Stretch.h"
#include "platform/services/SpareBlock.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"

namespace {

using namespace window_text;

class PageRecordTest : public TPictureFolder, public TMainWindowFixture<>, public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(Show());
  }
  void TearDown() override { EXPECT_TRUE(dialogs.AllConsumed()); }

  TPageRecord& RecordOf(int index) { return *form.RecordOfPage(Page(index)); }
  // The page's view shows its record's picture itself, not a copy of it.
  void ExpectShared(int index) {
    EXPECT_EQ(ViewOf(index)->PictureShared(), RecordOf(index).Picture) << index;
  }

  const TBitmap source = RandomBitmap(13, 9, 1);
};

TEST_F(PageRecordTest, TheSourceRecordHoldsTheFileItWasReadFromAndNoStep) {
  const QString path = WritePng("photo.png", source);
  dialogs.ExpectOpen(path);
  Click("SpeedButtonFileOpen");
  const TPageRecord& record = RecordOf(0);
  EXPECT_EQ(*record.Picture, source);
  EXPECT_EQ(record.FileName, path.toStdString());
  EXPECT_EQ(record.MadeFrom, nullptr);
  EXPECT_FALSE(record.Step);
  ExpectShared(0);
}

struct TCommandCase {
  const char* Name;
  // Presses the command with the equalised page active, its dialogs scripted.
  std::function<void(PageRecordTest&)> Press;
  std::string StepWord;
  // The new page's picture, from the source picture and the active page's.
  std::function<TBitmap(const TBitmap& source, const TBitmap& active)> Expected;
};

TMatrix<int> Peaked() {
  TMatrix<int> matrix(3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) matrix.SetAt(r, c, r == 1 && c == 1 ? 7 : 1);
  return matrix;
}

const TCommandCase CommandCases[] = {
    {"Gray", [](PageRecordTest& t) { t.Click("SpeedButtonGray"); }, "gray",
     // The grey command reads the source picture, yet was made from the active page.
     [](const TBitmap& source, const TBitmap&) { return MakeGrayBitmap(source); }},
    {"Equalise", [](PageRecordTest& t) { t.Click("SpeedButtonEquil"); }, "equalize",
     [](const TBitmap&, const TBitmap& active) { return EqualizeBitmap(active); }},
    {"Stretch",
     [](PageRecordTest& t) {
       t.Find<QSpinBox>("UpDownR1")->setValue(10);
       t.Find<QSpinBox>("UpDownS1")->setValue(20);
       t.Find<QSpinBox>("UpDownR2")->setValue(200);
       t.Find<QSpinBox>("UpDownS2")->setValue(230);
       t.dialogs.ExpectMessage(
           QStringLiteral("R1 = 10, S1 = 20, R2 = 200, S2 = 230\r\nWidth = 167,Height = 111"));
       t.Click("SpeedButtonConfirm");
     },
     "stretch:10,20,200,230",
     [](const TBitmap&, const TBitmap& active) {
       return StretchBitmap(active, BuildStretchTable(10, 20, 200, 230));
     }},
    // The typed template, not the preset it started from.
    {"Filter",
     [](PageRecordTest& t) {
       t.dialogs.ExpectModal([](QDialog& dialog) {
         dialog_input::Type(dialog_input::Cell(dialog, 3, 3), QStringLiteral("7"));
         dialog_input::Accept(dialog);
       });
       t.dialogs.ExpectInform(TemplateCaption, QStringLiteral("1 1 1 \r\n1 7 1 \r\n1 1 1 \r\n"));
       t.Click("SpeedButtonSetMatrix");
     },
     "filter:blur:1,1,1/1,7,1/1,1,1",
     [](const TBitmap&, const TBitmap& active) { return *ConvolveBitmap(active, Peaked()); }},
};

class CommandRecordTest : public PageRecordTest,
                          public testing::WithParamInterface<TCommandCase> {};

TEST_P(CommandRecordTest, TheNewPagesRecordSaysWhatMadeItFromWhichPage) {
  SetSource(source);
  Click("SpeedButtonEquil");
  ASSERT_EQ(Pages()->count(), 2);
  const std::shared_ptr<TPageRecord> active = form.RecordOfPage(Page(1));

  GetParam().Press(*this);
  ASSERT_EQ(Pages()->count(), 3);
  ASSERT_EQ(Pages()->currentIndex(), 2);
  const TPageRecord& record = RecordOf(2);
  EXPECT_EQ(record.MadeFrom, active);
  EXPECT_EQ(active->MadeFrom, form.RecordOfPage(Page(0)));
  ASSERT_TRUE(record.Step);
  EXPECT_EQ(StepWord(*record.Step), GetParam().StepWord);
  EXPECT_EQ(*record.Picture, GetParam().Expected(source, *active->Picture));
  EXPECT_EQ(record.Tag, 0);
  EXPECT_EQ(record.FileName, "");
  for (int index : {0, 1, 2}) ExpectShared(index);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandRecordTest, testing::ValuesIn(CommandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PageRecordTest, TheFilterStepKeepsTheAcceptedMatrix) {
  SetSource(source);
  CommandCases[3].Press(*this);
  ASSERT_EQ(Pages()->count(), 2);
  const auto* step = std::get_if<TFilterStep>(&*RecordOf(1).Step);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->Type, TFilterType::Blur);
  EXPECT_EQ(dialog_input::Rows(step->Matrix), dialog_input::Rows(Peaked()));
}

TEST_F(PageRecordTest, ThePagesTagIsItsRecordsSavedFlag) {
  SetSource(source);
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  dialogs.ExpectSave(PathOf("grey.bmp"));
  form.SavePage(Page(1));
  EXPECT_EQ(RecordOf(1).Tag, 1);
  EXPECT_EQ(Page(1)->Tag, 1);
  Page(2)->Tag = 1;
  EXPECT_EQ(RecordOf(2).Tag, 1);
  // Both count as saved: quitting asks nothing.
  EXPECT_TRUE(form.CloseUnsavedPages());
  EXPECT_EQ(Pages()->count(), 3);
}

TEST_F(PageRecordTest, APageKeepsThePageItWasMadeFromAfterThatPageIsClosed) {
  SetSource(source);
  Click("SpeedButtonGray");
  Click("SpeedButtonEquil");
  const std::weak_ptr<TPageRecord> grey = form.RecordOfPage(Page(1));
  const TBitmap* greyPixels = grey.lock()->Picture.get();

  Pages()->setCurrentIndex(1);
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
  Click("SpeedButtonClose");
  ASSERT_EQ(Captions(), (QStringList{Source, Source + Gray + Equalised}));
  {
    const TPageRecord* madeFrom = RecordOf(1).MadeFrom.get();
    ASSERT_EQ(madeFrom, grey.lock().get());
    EXPECT_EQ(madeFrom->Picture.get(), greyPixels);
    EXPECT_EQ(*madeFrom->Picture, MakeGrayBitmap(source));
    EXPECT_EQ(madeFrom->MadeFrom, form.RecordOfPage(Page(0)));
  }

  // The last page that refers to it takes it along.
  Pages()->setCurrentIndex(1);
  dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
  Click("SpeedButtonClose");
  EXPECT_TRUE(grey.expired());
}

// Closed pages stay in the records of the pages made from them, but their pictures only while
// an open page reads them: of a chain of three equalised pages, closing the first two keeps
// the second's picture (the third reads it) and frees the first's.
TEST_F(PageRecordTest, AChainOfClosedPagesKeepsOnlyThePictureAnOpenPageReads) {
  SetSource(source);
  for (int i = 0; i < 3; ++i) Click("SpeedButtonEquil");
  const std::weak_ptr<const TBitmap> first = RecordOf(1).Picture;
  const std::weak_ptr<const TBitmap> second = RecordOf(2).Picture;
  const std::shared_ptr<const TPageRecord> third = form.RecordOfPage(Page(3));
  for (const int page : {1, 1}) {
    Pages()->setCurrentIndex(page);
    dialogs.ExpectQuestion(CloseQuestion, TAnswer::No);
    Click("SpeedButtonClose");
  }
  ASSERT_EQ(Pages()->count(), 2);
  EXPECT_TRUE(first.expired());
  EXPECT_FALSE(second.expired());
  EXPECT_EQ(third->MadeFrom->Picture, second.lock());
  // The steps stay: the command still rebuilds the page from the file.
  int steps = 0;
  for (const TPageRecord* page = third.get(); page->Step; page = page->Input.get()) ++steps;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(*third->MadeFrom->MadeFrom->MadeFrom->Picture, source);
}

// Once a page is shown, the window has the memory of the next result of its size made ready
// (SpareBlock.h): a first result of a size, with the pages before it open, is spared the page
// faults of fresh memory.
TEST_F(PageRecordTest, AShownPageHasTheNextResultsMemoryMadeReady) {
  // Above 32 MiB, where fresh memory is untouched; a size no other test uses.
  SetSource(FlatBitmap(3600, 3500, 7));
  Click("SpeedButtonGray");
  QApplication::processEvents();  // the request waits until the window is idle
  WaitForSpareBlock();
  const TBitmap next(3600, 3500);
  EXPECT_TRUE(AllPagesResident(next));
}

TEST_F(PageRecordTest, OpeningAFileGivesTheSourceANewRecordAndKeptPagesKeepTheOld) {
  const QString first = WritePng("first.png", source);
  dialogs.ExpectOpen(first);
  Click("SpeedButtonFileOpen");
  const std::shared_ptr<TPageRecord> old = form.RecordOfPage(Page(0));
  Click("SpeedButtonGray");
  dialogs.ExpectSave(PathOf("grey.bmp"));
  Click("SpeedButtonSaveAs");

  const TBitmap other = RandomBitmap(7, 5, 2);
  dialogs.ExpectOpen(WritePng("second.png", other));
  Click("SpeedButtonFileOpen");
  EXPECT_NE(form.RecordOfPage(Page(0)), old);
  EXPECT_EQ(*RecordOf(0).Picture, other);
  ExpectShared(0);
  EXPECT_EQ(RecordOf(1).MadeFrom, old);
  EXPECT_EQ(*old->Picture, source);
  EXPECT_EQ(old->FileName, first.toStdString());
}

}  // namespace
