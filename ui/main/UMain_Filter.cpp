// The filter command: "设置距阵" opens the template dialog and filters the active page.
#include <memory>
#include <optional>

#include "imaging/Recipe.h"
#include "platform/services/BusyJob.h"
#include "platform/services/Dialogs.h"
#include "platform/widgets/TabSheet.h"
#include "ui/filter/UFilter.h"
#include "ui/main/UMain.h"

namespace {

// What a filter's page caption adds to the dialog's size text.
QString OperationSuffix(TFilterType type) {
  switch (type) {
    case TFilterType::Median: return QStringLiteral(" 中值滤波");
    case TFilterType::Blur: return QStringLiteral(" 模糊处理");
    case TFilterType::Smooth: return QStringLiteral("平滑滤波");  // no space, as it always was
  }
  return {};
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

void TForm1::ShowTemplate(const TMatrix<int>& matrix) {
  QString listing;
  for (int r = 0; r < matrix.Size(); ++r) {
    for (int c = 0; c < matrix.Size(); ++c) listing += QString::number(matrix.At(r, c)) + u' ';
    listing += QStringLiteral("\r\n");
  }
  Dialogs().Inform(nullptr, QStringLiteral("模板"), listing);
}

void TForm1::SpeedButtonSetMatrixClick() {
  // A fresh dialog for every press, so each starts from the dialog's start state.
  const auto dialog = std::make_unique<TForm2>(this);
  if (!Dialogs().ExecModal(*dialog)) return;
  const TMatrix<int> matrix = dialog->GetMatrix();
  ShowTemplate(matrix);

  // The type text picks the filter exactly as typed; the page is named by the size text.
  const std::optional<TFilterType> type = FilterTypeOfText(dialog->TypeText().toStdString());
  if (!type) return;
  const QString operationName = dialog->SizeText() + OperationSuffix(*type);

  TTabSheet* page = ActivePage();
  const std::shared_ptr<const TPageRecord> active = RecordOfPage(page);
  if (!NeedResultPage(page, operationName, active)) return;
  const TBitmap& source = *active->Picture;
  std::optional<TBitmap> result =
      RunBusy([&source, &matrix, &type] { return TemplateFilterBitmap(source, *type, matrix); });
  if (!result) {
    ShowMessage(FromUtf8(AllZeroTemplateRefusal));
    return;
  }
  AddResultPage(std::move(*result), operationName, TFilterStep{*type, matrix}, active);
}
