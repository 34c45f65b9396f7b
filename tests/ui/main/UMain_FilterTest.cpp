// The filter command of TForm1: the template dialog worked by the scripted dialogs, the
// listing and the refusal answered by them, the result pages read back.
#include <gtest/gtest.h>

#include "imaging/Convolve.h"
#include "imaging/Median.h"
#include "imaging/Presets.h"
#include "platform/pages/PageRecord.h"
#include "tests/support/DialogInput.h"
#include "tests/support/MainWindowFixture.h"
#include "ui/filter/UFilter.h"

namespace {

using namespace dialog_input;

using namespace window_text;

TMatrix<int> Matrix(const TRows& rows) {
  TMatrix<int> matrix(int(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows.size(); ++c) matrix.SetAt(int(r), int(c), rows[r][c]);
  return matrix;
}

TMatrix<int> Preset(const char* type, int side) { return *PresetMatrix(type, side); }

// Written out by hand, as the user reads it.
const QString Ones3Listing = QStringLiteral("1 1 1 \r\n1 1 1 \r\n1 1 1 \r\n");

class FilterCommandTest : public TMainWindowFixture<>, public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Show());
    SetSource(source);
  }
  void TearDown() override {
    EXPECT_TRUE(dialogs.AllConsumed());
    // Released on every path, accepted or not.
    EXPECT_TRUE(form.findChildren<TForm2*>().isEmpty());
  }

  void Press() { Click("SpeedButtonSetMatrix"); }
  // The template dialog of the next press, worked by `script`: a dialog of this window.
  void ExpectDialog(const std::function<void(QDialog&)>& script) {
    dialogs.ExpectModal([this, script](QDialog& dialog) {
      EXPECT_EQ(dialog.parentWidget(), &form);
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("矩阵设置"));
      script(dialog);
    });
  }

  const TBitmap source = RandomBitmap(15, 11, 4);
};

TEST_F(FilterCommandTest, CancelDoesNothing) {
  ExpectDialog([](QDialog& dialog) { dialog_input::Click(Button(dialog, "BitBtn2")); });
  Press();
  ExpectDialog([](QDialog& dialog) { QTest::keyClick(Cell(dialog, 3, 3), Qt::Key_Escape); });
  Press();
  EXPECT_EQ(Captions(), QStringList{Source});
}

TEST_F(FilterCommandTest, TheStartStateListsThreeRowsOfOnesAndAddsTheBoxBlur) {
  ExpectDialog([](QDialog& dialog) { Accept(dialog); });
  dialogs.ExpectInform(TemplateCaption, Ones3Listing);
  Press();
  EXPECT_EQ(Captions(), (QStringList{Source, Source + QStringLiteral("->3*3 模糊处理")}));
  EXPECT_EQ(Pages()->currentIndex(), 1);
  EXPECT_EQ(PictureOf(1), *ConvolveBitmap(source, Preset("模糊", 3)));
}

TEST_F(FilterCommandTest, TheListingHasNoOwnerAndComesBeforeThePage) {
  ExpectDialog([](QDialog& dialog) { Accept(dialog); });
  dialogs.ExpectInform(TemplateCaption, Ones3Listing);
  Press();
  ASSERT_TRUE(dialogs.AllConsumed());
  const TScriptedDialogs::TCall& listing = dialogs.Calls().back();
  EXPECT_EQ(listing.Kind, TScriptedDialogs::TKind::Inform);
  EXPECT_EQ(listing.Owner, nullptr);
}

TEST_F(FilterCommandTest, TheSameTemplateTwiceOnOnePageListsTwiceAndAddsOnePage) {
  for (int press = 0; press < 2; ++press) {
    Pages()->setCurrentIndex(0);
    ExpectDialog([](QDialog& dialog) { Accept(dialog); });
    dialogs.ExpectInform(TemplateCaption, Ones3Listing);
    Press();
  }
  EXPECT_EQ(Captions(), (QStringList{Source, Source + QStringLiteral("->3*3 模糊处理")}));
  EXPECT_EQ(Pages()->currentIndex(), 1);  // brought back to the front
}

TEST_F(FilterCommandTest, TwoSmoothTemplatesOfOneSizeShareTheCaptionSoTheFirstComesBack) {
  const auto smooth = [](const char* centre) {
    return [centre](QDialog& dialog) {
      Pick(TypeList(dialog), QStringLiteral("平滑"));
      Type(Cell(dialog, 3, 3), centre);
      Accept(dialog);
    };
  };
  ExpectDialog(smooth("4"));
  dialogs.ExpectInform(TemplateCaption, QStringLiteral("1 2 1 \r\n2 4 2 \r\n1 2 1 \r\n"));
  Press();
  Pages()->setCurrentIndex(0);
  ExpectDialog(smooth("8"));
  dialogs.ExpectInform(TemplateCaption, QStringLiteral("1 2 1 \r\n2 8 2 \r\n1 2 1 \r\n"));
  Press();
  EXPECT_EQ(Captions(), (QStringList{Source, Source + QStringLiteral("->3*3平滑滤波")}));
  EXPECT_EQ(PictureOf(1), *ConvolveBitmap(source, Preset("平滑", 3)));
}

TEST_F(FilterCommandTest, AnAllZeroBlurShowsTheListingThenTheRefusalAndAddsNoPage) {
  ExpectDialog([](QDialog& dialog) {
    dialog_input::Click(Button(dialog, "BitBtnClearMatrix"));
    Accept(dialog);
  });
  dialogs.ExpectInform(TemplateCaption, QStringLiteral("0 0 0 \r\n0 0 0 \r\n0 0 0 \r\n"));
  dialogs.ExpectMessage(Refusal);
  Press();
  EXPECT_EQ(Captions(), QStringList{Source});
}

TEST_F(FilterCommandTest, AnUnknownTypeTextShowsTheListingAndAddsNoPage) {
  ExpectDialog([](QDialog& dialog) {
    TypeList(dialog)->setEditText(QStringLiteral("中值 "));
    Accept(dialog);
  });
  dialogs.ExpectInform(TemplateCaption, Ones3Listing);
  Press();
  EXPECT_EQ(Captions(), QStringList{Source});
}

TEST_F(FilterCommandTest, ACellThatIsNoIntegerKeepsTheDialogOpenUntilCorrected) {
  ExpectDialog([](QDialog& dialog) {
    Type(Cell(dialog, 2, 2), "1x");
    Accept(dialog);
    EXPECT_TRUE(dialog.isVisible());
    Type(Cell(dialog, 2, 2), "2");
    Accept(dialog);
  });
  dialogs.ExpectError(QStringLiteral("“1x”"));
  dialogs.ExpectInform(TemplateCaption, QStringLiteral("2 1 1 \r\n1 1 1 \r\n1 1 1 \r\n"));
  Press();
  EXPECT_EQ(PictureOf(1), *ConvolveBitmap(source, Matrix({{2, 1, 1}, {1, 1, 1}, {1, 1, 1}})));
}

// Every preset at every size, and a typed size text, through the whole command.
struct TCommandCase {
  const char* Type;
  const char* Size;  // picked from the list, or typed when it is not an item
  const char* Caption;
  int Side;
  bool Median;
};

void PrintTo(const TCommandCase& c, std::ostream* out) { *out << c.Type << " " << c.Size; }

class FilterPresetTest : public FilterCommandTest,
                         public testing::WithParamInterface<TCommandCase> {};

TEST_P(FilterPresetTest, FiltersTheActivePageIntoANewPage) {
  const TCommandCase& p = GetParam();
  const TMatrix<int> preset = Preset(p.Type, p.Side);
  // The active page is a grey result page, so the filter must read it, not the source.
  Click("SpeedButtonGray");
  ASSERT_EQ(Pages()->currentIndex(), 1);
  const TBitmap active = PictureOf(1);

  ExpectDialog([&](QDialog& dialog) {
    Pick(TypeList(dialog), QString::fromUtf8(p.Type));
    if (SizeList(dialog)->findText(p.Size) >= 0) {
      Pick(SizeList(dialog), p.Size);
    } else {
      Pick(SizeList(dialog), "7*7");
      Type(SizeList(dialog), p.Size);
    }
    Accept(dialog);
  });
  QString listing;
  for (int r = 0; r < p.Side; ++r) {
    for (int c = 0; c < p.Side; ++c) listing += QStringLiteral("%1 ").arg(preset.At(r, c));
    listing += QStringLiteral("\r\n");
  }
  dialogs.ExpectInform(TemplateCaption, listing);
  Press();

  ASSERT_EQ(Pages()->count(), 3);
  EXPECT_EQ(Pages()->currentIndex(), 2);
  EXPECT_EQ(Pages()->tabText(2),
            Pages()->tabText(1) + QLatin1String(CaptionArrow) + QString::fromUtf8(p.Caption));
  EXPECT_EQ(PictureOf(2),
            p.Median ? MedianBitmap(active, preset) : *ConvolveBitmap(active, preset));
}

INSTANTIATE_TEST_SUITE_P(Presets, FilterPresetTest,
                         testing::Values(TCommandCase{"模糊", "3*3", "3*3 模糊处理", 3, false},
                                         TCommandCase{"模糊", "5*5", "5*5 模糊处理", 5, false},
                                         TCommandCase{"模糊", "7*7", "7*7 模糊处理", 7, false},
                                         TCommandCase{"模糊", "9*9", "9*9 模糊处理", 7, false},
                                         TCommandCase{"平滑", "3*3", "3*3平滑滤波", 3, false},
                                         TCommandCase{"平滑", "5*5", "5*5平滑滤波", 5, false},
                                         TCommandCase{"平滑", "7*7", "7*7平滑滤波", 7, false},
                                         TCommandCase{"中值", "3*3", "3*3 中值滤波", 3, true},
                                         TCommandCase{"中值", "5*5", "5*5 中值滤波", 5, true},
                                         TCommandCase{"中值", "7*7", "7*7 中值滤波", 7, true},
                                         TCommandCase{"中值", "11", "11 中值滤波", 7, true}));

TEST_F(FilterCommandTest, ShowTemplateListsTheMatrixRowByRowWithoutAnOwner) {
  dialogs.ExpectInform(TemplateCaption, QStringLiteral("-1 0 2147483647 \r\n"
                                                       "-2147483648 5 7 \r\n"
                                                       "0 0 -12 \r\n"));
  form.ShowTemplate(Matrix({{-1, 0, 2147483647}, {-2147483647 - 1, 5, 7}, {0, 0, -12}}));
  ASSERT_TRUE(dialogs.AllConsumed());
  EXPECT_EQ(dialogs.Calls().back().Owner, nullptr);
}

TEST_F(FilterCommandTest, HugeTypedWeightsFilterWithoutFault) {
  const TRows huge{{2147483647, 2147483647, 2147483647},
                   {2147483647, -2147483648, 2147483647},
                   {2147483647, 2147483647, 2147483647}};
  for (const char* type : {"模糊", "中值"}) {
    Pages()->setCurrentIndex(0);
    ExpectDialog([&](QDialog& dialog) {
      Pick(TypeList(dialog), QString::fromUtf8(type));
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) Type(Cell(dialog, i + 2, j + 2), QString::number(huge[i][j]));
      Accept(dialog);
    });
    dialogs.ExpectInform(TemplateCaption, QStringLiteral("2147483647 2147483647 2147483647 \r\n"
                                                         "2147483647 -2147483648 2147483647 \r\n"
                                                         "2147483647 2147483647 2147483647 \r\n"));
    Press();
  }
  ASSERT_EQ(Pages()->count(), 3);
  EXPECT_EQ(PictureOf(1), *ConvolveBitmap(source, Matrix(huge)));
  EXPECT_EQ(PictureOf(2), MedianBitmap(source, Matrix(huge)));
}

}  // namespace
