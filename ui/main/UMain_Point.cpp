// Point operations: grey conversion, equalisation, the two-point stretch, saving the histogram.
#include <QSpinBox>

#include "imaging/Equalize.h"
#include "imaging/Gray.h"
#include "imaging/Stretch.h"
#include "platform/services/BusyJob.h"
#include "platform/services/Dialogs.h"
#include "platform/widgets/CanvasText.h"
#include "platform/widgets/ImageView.h"
#include "ui/main/UMain.h"
#include "ui_UMain.h"

void TForm1::SpeedButtonGrayClick() {
  const QString name = QStringLiteral("灰度变换");
  if (!NeedResultPage(ActivePage(), name, RecordOfPage(ui->TabSheetSource))) return;
  // Always the source picture, whichever page is active; the caption and the record's
  // made-from follow the active page.
  const TBitmap& source = *RecordOfPage(ui->TabSheetSource)->Picture;
  AddResultPage(RunBusy([&source] { return MakeGrayBitmap(source); }), name, TGrayStep{},
                RecordOfPage(ActivePage()));
}

void TForm1::SpeedButtonEquilClick() {
  const QString name = QStringLiteral("直方图均衡处理");
  const std::shared_ptr<const TPageRecord> active = RecordOfPage(ActivePage());
  if (!NeedResultPage(ActivePage(), name, active)) return;
  const TBitmap& source = *active->Picture;
  AddResultPage(RunBusy([&source] { return EqualizeBitmap(source); }), name, TEqualizeStep{},
                active);
}

// No existing-page check: every press adds a page.
void TForm1::SpeedButtonConfirmClick() {
  const int r1 = ui->UpDownR1->value();
  const int s1 = ui->UpDownS1->value();
  const int r2 = ui->UpDownR2->value();
  const int s2 = ui->UpDownS2->value();
  const int lineWidth = ui->ImageLine->width();
  const int lineHeight = ui->ImageLine->height();
  ShowMessage(QString::asprintf("R1 = %d, S1 = %d, R2 = %d, S2 = %d\r\nWidth = %d,Height = %d", r1,
                                s1, r2, s2, lineWidth, lineHeight));
  TBitmap plot(lineWidth, lineHeight);
  DrawStretchLine(plot, r1, s1, r2, s2, CanvasTextOut);
  ui->ImageLine->SetPicture(std::move(plot));
  const TGrayTable table = BuildStretchTable(r1, s1, r2, s2);
  const std::shared_ptr<const TPageRecord> active = RecordOfPage(ActivePage());
  const TBitmap& source = *active->Picture;
  AddResultPage(RunBusy([&source, &table] { return StretchBitmap(source, table); }),
                QStringLiteral("线性拉伸变换"), TStretchStep{r1, s1, r2, s2}, active);
}

void TForm1::SpeedButtonSaveTableClick() {
  const std::optional<TSavePictureChoice> choice = Dialogs().SavePictureFileName(this);
  if (!choice) return;
  SaveChosenPicture(ui->ImageTable->Picture(), *choice);
}
