// TForm2 driven as a user would: picking items from the lists, typing into the cells and the
// lists, clicking the buttons. The accepted template is read back through GetMatrix.
#include "ui/filter/UFilter.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "imaging/Presets.h"
#include "tests/support/DialogInput.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

using namespace dialog_input;
using TGridTexts = std::vector<std::vector<QString>>;

// Reads all 49 cells through Cell, outer ones included, so a comparison with GridShowing also
// catches a stale number outside the block.
TGridTexts GridTexts(TForm2& form) {
  TGridTexts texts(7, std::vector<QString>(7));
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) texts[r][c] = Cell(form, r, c)->text();
  return texts;
}

// The grid showing `rows` in its centred block and "0" around it.
TGridTexts GridShowing(const TRows& rows) {
  // The surrounding cells hold the text "0", not an empty text, so a cell left blank fails the
  // comparison.
  TGridTexts texts(7, std::vector<QString>(7, QStringLiteral("0")));
  // Centres the block: side 3 gives offset 2 (cells 2 to 4), side 5 gives 1, side 7 gives 0. The
  // one-cell {{0}} lands on cell 3,3 and leaves "0" everywhere, which is how the tests below
  // describe a cleared grid.
  const int offset = (7 - int(rows.size())) / 2;
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = 0; j < rows.size(); ++j)
      texts[i + offset][j + offset] = QString::number(rows[i][j]);
  return texts;
}

// Shows the form modally through the dialogs in use; true when it ended with OK.
bool RunModal(TForm2& form, const std::function<void(QDialog&)>& script) {
  // ExecModal returns only when the form has ended, so the script that works the form must be
  // queued before the call.
  TScriptedDialogs dialogs;
  dialogs.ExpectModal(script);
  return Dialogs().ExecModal(form);
}

// The block a new form shows; tests compare with it to prove that the grid was not reloaded.
const TRows Ones3{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};

// The grid and the matrix are separate states. A new form already displays nine ones, yet
// GetMatrix stays 1 x 1 until a preset is loaded by a pick or the dialog is accepted.
TEST(TForm2Test, StartsWithTheThreeByThreeBlurShownAndAOneByOneMatrix) {
  TForm2 form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("矩阵设置"));
  EXPECT_EQ(form.size(), QSize(455, 377));
  // Equal minimum and maximum sizes mean that the user cannot resize the form.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(TypeList(form)->currentText(), QStringLiteral("模糊"));
  EXPECT_EQ(SizeList(form)->currentText(), QStringLiteral("3*3"));
  EXPECT_EQ(GridTexts(form), GridShowing(Ones3));
  EXPECT_EQ(form.GetMatrix().Size(), 1);
}

// Cells stand 40 pixels apart across and 32 down, starting at 16,16. Cell takes the row first
// while QRect takes x first, so cell 3,4 sits at x = 16 + 160 and y = 16 + 96.
TEST(TForm2Test, ControlsSitWhereDesigned) {
  TForm2 form;
  EXPECT_EQ(Cell(form, 0, 0)->geometry(), QRect(16, 16, 33, 21));
  EXPECT_EQ(Cell(form, 3, 4)->geometry(), QRect(16 + 40 * 4, 16 + 32 * 3, 33, 21));
  EXPECT_EQ(Cell(form, 6, 6)->geometry(), QRect(256, 208, 33, 21));
  EXPECT_EQ(Button(form, "BitBtnClearMatrix")->geometry(), QRect(216, 264, 73, 25));
  EXPECT_EQ(Button(form, "BitBtn1")->geometry(), QRect(192, 336, 105, 33));
  EXPECT_EQ(Button(form, "BitBtn2")->geometry(), QRect(336, 336, 105, 33));
  EXPECT_EQ(TypeList(form)->geometry().topLeft(), QPoint(16, 40));
  EXPECT_EQ(SizeList(form)->geometry().topLeft(), QPoint(16, 104));
  EXPECT_EQ(TypeList(form)->width(), 81);
}

// The Chinese cancel text appears only when the test main has installed Qt's translation; under an
// untranslated Qt this check fails.
TEST(TForm2Test, ButtonsAreAllWithItsGlyphAndTheTranslatedCancel) {
  TForm2 form;
  QPushButton* all = Button(form, "BitBtn1");
  QPushButton* cancel = Button(form, "BitBtn2");
  EXPECT_EQ(all->text(), QStringLiteral("&All"));
  EXPECT_FALSE(all->icon().isNull());
  EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
  EXPECT_FALSE(cancel->icon().isNull());
  // Qt makes a push button inside a dialog an auto-default one unless told otherwise, and Enter in
  // a cell would then press it. Switching both properties off on every button is what keeps Enter
  // from ending the dialog.
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
    EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
  }
}

TEST(TForm2Test, TabRunsThroughTheCellsRowByRowThenTheButtonsAndLists) {
  TForm2 form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QStringList expected;
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) expected << QStringLiteral("Edit_%1%2").arg(r).arg(c);
  expected << "BitBtnClearMatrix"
           << "ComboBoxType"
           << "ComboBoxDimention"
           << "BitBtn1"
           << "BitBtn2"
           << "Edit_00";
  Cell(form, 6, 6)->setFocus();
  QStringList visited;
  for (int i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // An editable list takes the focus in its line edit.
    if (qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
    visited << focus->objectName();
  }
  // Starting after the last cell: the buttons and lists, then round to the first cell.
  EXPECT_EQ(visited.mid(0, 6), expected.mid(49, 6));
  Cell(form, 0, 0)->setFocus();
  visited.clear();
  for (int i = 0; i < 48; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(visited, expected.mid(1, 48));
}

// Side is the number of rows that the Size text stands for, given separately so that the test
// doesn't depend on the form's own reading of the text.
struct TPresetCase {
  const char* Type;
  const char* Size;
  int Side;
};

class TForm2PresetTest : public testing::TestWithParam<TPresetCase> {};

TEST_P(TForm2PresetTest, PickingTypeAndSizeShowsThePresetAndAcceptReadsIt) {
  const TPresetCase& p = GetParam();
  const QString type = QString::fromUtf8(p.Type);
  const TRows preset = Rows(*PresetMatrix(p.Type, p.Side));
  TForm2 form;
  const bool accepted = RunModal(form, [&](QDialog&) {
    // Start from another preset, so each pick must reload the grid.
    Pick(SizeList(form), p.Side == 7 ? "3*3" : "7*7");
    // This pick loads the type at the starting size, which differs from p.Size. The size pick
    // after it must therefore replace the block and zero what lies outside.
    Pick(TypeList(form), type);
    Pick(SizeList(form), p.Size);
    EXPECT_EQ(GridTexts(form), GridShowing(preset));
    EXPECT_EQ(Rows(form.GetMatrix()), preset);  // loading sets FMatrix already
    Accept(form);
  });
  EXPECT_TRUE(accepted);
  // Accepting reads the numbers back from the cell texts, so an unedited preset must survive the
  // way through text unchanged.
  EXPECT_EQ(Rows(form.GetMatrix()), preset);
}

INSTANTIATE_TEST_SUITE_P(
    AllNine, TForm2PresetTest,
    testing::Values(TPresetCase{"模糊", "3*3", 3}, TPresetCase{"模糊", "5*5", 5},
                    TPresetCase{"模糊", "7*7", 7}, TPresetCase{"平滑", "3*3", 3},
                    TPresetCase{"平滑", "5*5", 5}, TPresetCase{"平滑", "7*7", 7},
                    TPresetCase{"中值", "3*3", 3}, TPresetCase{"中值", "5*5", 5},
                    TPresetCase{"中值", "7*7", 7}));

// Side 5 has offset 1, so the block covers rows and columns 1 to 5, and the zeros stand in rows
// and columns 0 and 6.
TEST(TForm2Test, SmoothFiveByFiveFillsRowsOneToFiveInsideARingOfZeros) {
  TForm2 form;
  form.show();
  Pick(TypeList(form), QStringLiteral("平滑"));
  Pick(SizeList(form), "5*5");
  EXPECT_EQ(
      GridTexts(form),
      GridShowing(
          {{1, 1, 1, 1, 1}, {1, 4, 4, 4, 1}, {1, 4, 12, 4, 1}, {1, 4, 4, 4, 1}, {1, 1, 1, 1, 1}}));
}

// The 7 x 7 preset fills all 49 cells, so loading 3 x 3 has to write the 40 cells outside the
// block as well as the nine inside.
TEST(TForm2Test, BackToThreeByThreeAfterSevenBySevenClearsTheOuterCells) {
  TForm2 form;
  form.show();
  Pick(TypeList(form), QStringLiteral("平滑"));
  Pick(SizeList(form), "7*7");
  Pick(SizeList(form), "3*3");
  EXPECT_EQ(GridTexts(form), GridShowing({{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}));
}

// The 7*7 pick comes first because typing a size does not reload the grid: all cells already hold
// 1 when "9*9" is typed, and a side of 7 reads 49 ones. From the 3 x 3 start the outer cells would
// read 0.
TEST(TForm2Test, AnySizeTextButThreeAndFiveReadsSevenBySeven) {
  TForm2 form;
  const bool accepted = RunModal(form, [&](QDialog&) {
    Pick(SizeList(form), "7*7");
    Type(SizeList(form), "9*9");
    Accept(form);
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(SizeList(form)->currentText(), "9*9");
  EXPECT_EQ(Rows(form.GetMatrix()), TRows(7, std::vector<int>(7, 1)));
}

// The typed size counts only at accept. "5*5" then reads cells 1 to 5 of a grid that still shows
// the 3 x 3 ones in cells 2 to 4, which gives ones inside a ring of zeros.
TEST(TForm2Test, TypedSizeTextDoesNotReloadTheGrid) {
  TForm2 form;
  const bool accepted = RunModal(form, [&](QDialog&) {
    Type(SizeList(form), "5*5");
    // In an editable QComboBox, Enter can commit the typed text and emit activated, the signal of
    // a user's pick; neither that nor losing the focus may load a preset.
    QTest::keyClick(SizeList(form)->lineEdit(), Qt::Key_Return);  // Enter in the list
    Cell(form, 0, 0)->setFocus();                                 // and leaving it
    EXPECT_EQ(GridTexts(form), GridShowing(Ones3));
    // Rejected is also the result of a dialog that is still running, so this shows that accept has
    // not happened yet.
    EXPECT_EQ(form.result(), QDialog::Rejected);  // Enter did not accept either
    Accept(form);
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(
      Rows(form.GetMatrix()),
      (TRows{{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}}));
}

// The text differs from the list item only by its trailing space, and that is enough to match no
// preset. The size pick then zeros the cells, while the matrix stays the one loaded by the earlier
// pick.
TEST(TForm2Test, UnknownTypeTextClearsTheGridAndKeepsTheMatrix) {
  TForm2 form;
  form.show();
  Pick(TypeList(form), QStringLiteral("平滑"));  // FMatrix: the 3 x 3 smooth preset
  TypeList(form)->setEditText(QStringLiteral("中值 "));
  Pick(SizeList(form), "5*5");
  EXPECT_EQ(GridTexts(form), GridShowing({{0}}));
  EXPECT_EQ(Rows(form.GetMatrix()), (TRows{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}));
}

// setCurrentIndex does not emit activated, which QComboBox keeps for the user's choice. The
// handlers are therefore called directly here, and the grid must stay as it was until then.
TEST(TForm2Test, TheNamedHandlersLoadThePresetAndClearTheGrid) {
  TForm2 form;
  const TRows smooth3{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
  const TRows smooth5 = Rows(*PresetMatrix(PresetTypeSmooth, 5));
  // Choosing an item without a pick runs no handler; the handler then loads the preset.
  TypeList(form)->setCurrentIndex(TypeList(form)->findText(QStringLiteral("平滑")));
  EXPECT_EQ(GridTexts(form), GridShowing(Ones3));
  form.ComboBoxTypeSelect();
  EXPECT_EQ(GridTexts(form), GridShowing(smooth3));
  EXPECT_EQ(Rows(form.GetMatrix()), smooth3);
  SizeList(form)->setCurrentIndex(SizeList(form)->findText(QStringLiteral("5*5")));
  form.ComboBoxDimentionSelect();
  EXPECT_EQ(GridTexts(form), GridShowing(smooth5));
  form.BitBtnClearMatrixClick();
  EXPECT_EQ(GridTexts(form), GridShowing({{0}}));
  EXPECT_EQ(Rows(form.GetMatrix()), smooth5);  // clearing leaves the matrix alone
}

// Clearing changes only the cell texts; the zeros reach the matrix when accept reads the cells at
// the chosen side of 5.
TEST(TForm2Test, ClearThenAcceptReadsZeros) {
  TForm2 form;
  const bool accepted = RunModal(form, [&](QDialog&) {
    Pick(SizeList(form), "5*5");
    Click(Button(form, "BitBtnClearMatrix"));
    EXPECT_EQ(GridTexts(form), GridShowing({{0}}));
    Accept(form);
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Rows(form.GetMatrix()), TRows(5, std::vector<int>(5, 0)));
}

TEST(TForm2Test, TypedCellsOfTheBlockAreReadAndCellsOutsideItIgnored) {
  TForm2 form;
  const bool accepted = RunModal(form, [&](QDialog&) {
    // With side 3 the block is cells 2 to 4, so cell 3,4 becomes entry 1,2 and cell 4,3 becomes
    // entry 2,1. A leading space and both ends of the int range are accepted. The other four cells
    // hold mostly texts that would be refused inside the block.
    for (const auto& [r, c, text] :
         std::vector<std::tuple<int, int, QString>>{{2, 2, "-7"},
                                                    {3, 4, " 2147483647"},
                                                    {4, 3, "-2147483648"},  // the block
                                                    {0, 0, "x"},
                                                    {1, 3, ""},
                                                    {5, 5, "1.5"},
                                                    {6, 0, "99"}}) {  // outside it
      Type(Cell(form, r, c), text);
    }
    Accept(form);
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(Rows(form.GetMatrix()), (TRows{{-7, 1, 1}, {1, 1, 2147483647}, {1, -2147483648, 1}}));
}

// Return and the keypad's Enter are separate keys in Qt, so both are tried. Escape follows last
// because it ends the dialog.
TEST(TForm2Test, EnterInACellDoesNotAcceptAndEscapeCancels) {
  TForm2 form;
  const bool accepted = RunModal(form, [&](QDialog& dialog) {
    QTest::keyClick(Cell(form, 3, 3), Qt::Key_Return);
    QTest::keyClick(Cell(form, 3, 3), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(Cell(form, 3, 3), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_FALSE(accepted);
}

// No pick was made, so after the cancel the matrix is still the 1 x 1 of a new form.
TEST(TForm2Test, CancelEndsTheDialogWithCancel) {
  TForm2 form;
  EXPECT_FALSE(RunModal(form, [&](QDialog&) { Click(Button(form, "BitBtn2")); }));
  EXPECT_EQ(form.GetMatrix().Size(), 1);
}

class TForm2BadCellTest : public testing::TestWithParam<const char*> {};

// A cell that fails to convert stops the accept: the dialog stays open and the matrix keeps its
// last loaded state. Cell 4,2 is entry 2,0 of the 3 x 3 block.
TEST_P(TForm2BadCellTest, ShowsTheConversionErrorKeepsTheDialogOpenAndTheMatrix) {
  const QString bad = QString::fromUtf8(GetParam());
  TForm2 form;
  TScriptedDialogs dialogs;
  dialogs.ExpectModal([&](QDialog& dialog) {
    Pick(TypeList(form), QStringLiteral("平滑"));  // FMatrix: the 3 x 3 smooth preset
    Cell(form, 4, 2)->setText(bad);
    Accept(form);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Rows(form.GetMatrix()), (TRows{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}));
    // The user corrects the cell and accepts again.
    Cell(form, 4, 2)->setText("5");
    Accept(form);
  });
  // The message must show the refused text between Chinese quotation marks, with nothing between
  // them for the empty cell.
  dialogs.ExpectError(QStringLiteral("“%1”").arg(bad));
  // The error comes while the dialog runs: queue it behind the modal form.
  EXPECT_TRUE(Dialogs().ExecModal(form));
  EXPECT_EQ(Rows(form.GetMatrix()), (TRows{{1, 2, 1}, {2, 4, 2}, {5, 2, 1}}));
}

// Refused are an empty text, letters, a fraction, hexadecimal, the first values above and below
// the int range, and a number too large even for 64 bits.
INSTANTIATE_TEST_SUITE_P(NotA32BitInteger, TForm2BadCellTest,
                         testing::Values("", "abc", "1.5", "0x10", "2147483648", "-2147483649",
                                         "99999999999999999999"));

}  // namespace
