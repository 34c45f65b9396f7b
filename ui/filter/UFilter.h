// TForm2, the template dialog: the user picks a preset type and size, which loads the preset
// into a 7 x 7 grid of cells, may change any cell, and accepts. Accepting reads the centred
// block of the chosen side into FMatrix. Face colour and font are the main window's (UMain.cpp).
#pragma once

#include <array>
#include <memory>

#include <QDialog>
#include <QString>

#include "imaging/Matrix.h"

class QLineEdit;

namespace Ui {
class TForm2;
}

class TForm2 : public QDialog {
  Q_OBJECT

public:
  explicit TForm2(QWidget* parent = nullptr);
  ~TForm2() override;

  // A copy of the template last loaded or accepted (1 x 1 until then).
  TMatrix<int> GetMatrix() const;
  // The texts of ComboBoxType and ComboBoxDimention, as shown (picked or typed).
  QString TypeText() const;
  QString SizeText() const;

  // Handlers: picking an item from either list loads the preset; "清除" clears the grid;
  // "&All" accepts.
  void ComboBoxTypeSelect() { LoadPreset(); }
  void ComboBoxDimentionSelect() { LoadPreset(); }
  void BitBtnClearMatrixClick() { ClearGrid(); }
  void BitBtn1Click();

private:
  void ClearGrid();
  void LoadPreset();

  // "3*3" gives 3, "5*5" gives 5, any other text 7.
  int Side() const;
  // Cell (row, column) of the grid; a template of side n sits in the centred block.
  QLineEdit* GridCell(int row, int column) const { return FGridCells[row][column]; }

  std::unique_ptr<Ui::TForm2> ui;
  std::array<std::array<QLineEdit*, 7>, 7> FGridCells{};
  TMatrix<int> FMatrix{1};
};
