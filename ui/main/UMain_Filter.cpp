// The filter command: "设置距阵" opens the template dialog and filters the active page.
#include <memory>
#include <optional>

#include "BusyCursor.h"
#include "Convolve.h"
#include "Dialogs.h"
#include "ImageView.h"
#include "Median.h"
#include "Presets.h"
#include "UFilter.h"
#include "UMain.h"

namespace {

// The template row by row: each element "%d" and a space, each row ending in "\r\n".
QString TemplateListing(const TMatrix<int>& matrix) {
  QString listing;
  for (int r = 0; r < matrix.Size(); ++r) {
    for (int c = 0; c < matrix.Size(); ++c) listing += QString::number(matrix.At(r, c)) + u' ';
    listing += QStringLiteral("\r\n");
  }
  return listing;
}

}  // namespace

void TForm1::SpeedButtonSetMatrixClick() {
  // A fresh dialog for every press, so each starts from the dialog's start state.
  const auto dialog = std::make_unique<TForm2>(this);
  if (!Dialogs().ExecModal(*dialog)) return;
  const TMatrix<int> matrix = dialog->GetMatrix();
  Dialogs().Inform(nullptr, QStringLiteral("模板"), TemplateListing(matrix));

  // The type text picks the filter exactly as typed; the page is named by the size text.
  const QString type = dialog->TypeText();
  const bool median = type == QString::fromUtf8(PresetTypeMedian);
  QString operationName = dialog->SizeText();
  if (median)
    operationName += QStringLiteral(" 中值滤波");
  else if (type == QString::fromUtf8(PresetTypeBlur))
    operationName += QStringLiteral(" 模糊处理");
  else if (type == QString::fromUtf8(PresetTypeSmooth))
    operationName += QStringLiteral("平滑滤波");
  else
    return;

  TTabSheet* page = ActivePage();
  if (!NeedResultPage(page, operationName)) return;
  const TBitmap& source = ImageOfPage(page)->Picture();
  std::optional<TBitmap> result = RunBusy([&source, &matrix, median]() -> std::optional<TBitmap> {
    return median ? MedianBitmap(source, matrix) : ConvolveBitmap(source, matrix);
  });
  if (!result) {
    ShowMessage(QStringLiteral("所选矩阵元素不能全为零！"));
    return;
  }
  AddResultPage(std::move(*result), operationName);
}
