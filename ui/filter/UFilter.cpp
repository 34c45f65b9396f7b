#include "ui/filter/UFilter.h"

#include <string_view>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include "imaging/Presets.h"
#include "platform/services/Guard.h"
#include "platform/services/StrToInt.h"
#include "platform/widgets/ClassicColours.h"
#include "ui_UFilter.h"

namespace {

constexpr int GridSide = 7;

// The accept button's glyph: two green check marks, one behind the other.
QPixmap CheckMarksGlyph(const QColor& color) {
  constexpr int side = 16;
  QPixmap glyph(side, side);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (const qreal dx : {0.0, 5.0}) {
    QPainterPath check;
    check.moveTo(1.5 + dx, 8.5);
    check.lineTo(4.5 + dx, 12.0);
    check.lineTo(10.0 + dx, 3.5);
    painter.drawPath(check);
  }
  return glyph;
}

QIcon CheckMarksIcon(const QPalette& palette) {
  QIcon icon(CheckMarksGlyph(QColor(0, 128, 0)));
  icon.addPixmap(CheckMarksGlyph(palette.color(QPalette::Disabled, QPalette::WindowText)),
                 QIcon::Disabled);
  return icon;
}

// The platform's own Cancel text, as its dialog button boxes show it (translated).
QString StandardCancelText() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), std::size_t(bytes.size())};
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TForm2>()) {
  ui->setupUi(this);
  UseClassicColours(this);
  setFixedSize(size());
  move(241, 148);
  for (int r = 0; r < GridSide; ++r)
    for (int c = 0; c < GridSide; ++c) {
      FGridCells[r][c] = findChild<QLineEdit*>(QStringLiteral("Edit_%1%2").arg(r).arg(c));
      FGridCells[r][c]->setAccessibleName(QStringLiteral("第 %1 行第 %2 列").arg(r + 1).arg(c + 1));
    }

  // The lists' editors by the lists' labels, for a screen reader.
  for (const auto& [list, label] : {std::pair{ui->ComboBoxType, ui->LabelType},
                                    std::pair{ui->ComboBoxDimention, ui->LabelDimention}}) {
    list->setAccessibleName(label->text());
    list->lineEdit()->setAccessibleName(label->text());
  }
  ui->BitBtn1->setIcon(CheckMarksIcon(palette()));
  ui->BitBtn2->setText(StandardCancelText());
  ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

  // Typed list text stays as typed (it names the size and the page): no completion, and typing
  // an item's text does not pick that item, so only a pick loads a preset.
  for (QComboBox* list : {ui->ComboBoxType, ui->ComboBoxDimention}) {
    list->setCompleter(nullptr);
    disconnect(list->lineEdit(), &QLineEdit::editingFinished, list, nullptr);
  }

  const auto guarded = [this](void (TForm2::*handler)()) {
    return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(ui->BitBtnClearMatrix, &QPushButton::clicked, this,
          guarded(&TForm2::BitBtnClearMatrixClick));
  // Only picking an item loads a preset; typed text is read when the dialog is accepted.
  connect(ui->ComboBoxType, &QComboBox::activated, this, guarded(&TForm2::ComboBoxTypeSelect));
  connect(ui->ComboBoxDimention, &QComboBox::activated, this,
          guarded(&TForm2::ComboBoxDimentionSelect));
  connect(ui->BitBtn1, &QPushButton::clicked, this, guarded(&TForm2::BitBtn1Click));
  connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The start state shows the 3 x 3 blur; FMatrix stays 1 x 1 until a preset or an accept.
  ClearGrid();
  for (int r = 2; r <= 4; ++r)
    for (int c = 2; c <= 4; ++c) GridCell(r, c)->setText(QStringLiteral("1"));
}

TForm2::~TForm2() = default;

TMatrix<int> TForm2::GetMatrix() const { return FMatrix; }

QString TForm2::TypeText() const { return ui->ComboBoxType->currentText(); }

QString TForm2::SizeText() const { return ui->ComboBoxDimention->currentText(); }

int TForm2::Side() const {
  const QString size = SizeText();
  if (size == QStringLiteral("3*3")) return 3;
  if (size == QStringLiteral("5*5")) return 5;
  return 7;
}

void TForm2::ClearGrid() {
  for (const auto& row : FGridCells)
    for (QLineEdit* cell : row) cell->setText(QStringLiteral("0"));
}

void TForm2::LoadPreset() {
  ClearGrid();
  const int side = Side();
  const std::optional<TMatrix<int>> preset = PresetMatrix(View(TypeText().toUtf8()), side);
  if (!preset) return;  // a typed type text: the grid stays cleared, FMatrix as it was
  const int offset = (GridSide - side) / 2;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      GridCell(i + offset, j + offset)->setText(QString::number(preset->At(i, j)));
  FMatrix = *preset;
}

void TForm2::BitBtn1Click() {
  const int side = Side();
  const int offset = (GridSide - side) / 2;
  // A cell that is not an integer throws before FMatrix is touched, so the dialog stays open
  // with the previous template.
  TMatrix<int> matrix(side);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      matrix.SetAt(i, j, StrToInt(GridCell(i + offset, j + offset)->text()));
  FMatrix = matrix;
  accept();
}
