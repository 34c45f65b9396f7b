// Working TForm2 as a user does, for the dialog's tests and the filter command's.
#pragma once

#include <ostream>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "imaging/Matrix.h"

// Readable failures for QString values.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace dialog_input {

using TRows = std::vector<std::vector<int>>;

inline TRows Rows(const TMatrix<int>& matrix) {
  TRows rows(matrix.Size(), std::vector<int>(matrix.Size()));
  for (int r = 0; r < matrix.Size(); ++r)
    for (int c = 0; c < matrix.Size(); ++c) rows[r][c] = matrix.At(r, c);
  return rows;
}

inline QLineEdit* Cell(QDialog& form, int row, int column) {
  auto* cell = form.findChild<QLineEdit*>(QStringLiteral("Edit_%1%2").arg(row).arg(column));
  EXPECT_NE(cell, nullptr);
  return cell;
}

inline QComboBox* TypeList(QDialog& form) { return form.findChild<QComboBox*>("ComboBoxType"); }
inline QComboBox* SizeList(QDialog& form) {
  return form.findChild<QComboBox*>("ComboBoxDimention");
}

inline QPushButton* Button(QDialog& form, const char* name) {
  auto* button = form.findChild<QPushButton*>(name);
  EXPECT_NE(button, nullptr) << name;
  return button;
}

inline void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
inline void Accept(QDialog& form) { Click(Button(form, "BitBtn1")); }

// Opens the list and clicks the item, as a user picks it.
inline void Pick(QComboBox* list, const QString& text) {
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->showPopup();
  QAbstractItemView* view = list->view();
  const QRect item = view->visualRect(view->model()->index(index, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
  ASSERT_FALSE(view->isVisible());
}

// Replaces the text by typing (QTest types Latin-1 keys only).
inline void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}
inline void Type(QComboBox* list, const QString& text) { Type(list->lineEdit(), text); }

}  // namespace dialog_input
