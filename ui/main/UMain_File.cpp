// File commands: open a picture into the source page, save the active page, close it, quit.
#include "Dialogs.h"
#include "ImageView.h"
#include "PictureFile.h"
#include "UMain.h"
#include "ui_UMain.h"

void TForm1::SpeedButtonFileOpenClick() {
  if (!CloseUnsavedPages()) return;
  const std::optional<QString> path = Dialogs().OpenPictureFileName(this);
  if (!path) return;
  ui->ImageSource->SetPicture(LoadPicture(path->toStdString()));
  PlotHistogram(ImageOfPage(ActivePage())->Picture());
}

void TForm1::SpeedButtonSaveAsClick() { SavePage(ActivePage()); }

void TForm1::SpeedButtonCloseClick() {
  TTabSheet* page = ActivePage();
  if (page == ui->TabSheetSource) return;
  if (page->Tag == 0) {
    switch (Dialogs().AskYesNoCancel(this, QStringLiteral("注意"),
                                     QStringLiteral("当前图片没有保存，是否继续操作并保存"))) {
      case TAnswer::Cancel: return;
      case TAnswer::Yes:
        // A result the user asked to keep stays open when it was not saved.
        if (!SavePage(page)) return;
        break;
      case TAnswer::No: break;
    }
  }
  DestroyPage(page);
  if (ui->PageControlImage->count() == 1) ui->SpeedButtonClose->setEnabled(false);
}

void TForm1::FormCloseQuery(bool& canClose) { canClose = CloseUnsavedPages(); }
