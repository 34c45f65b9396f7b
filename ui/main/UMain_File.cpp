// File commands: open a picture into the source page, save the active page, close it, quit.
// A file named on the command line or dropped onto the window opens as "打开" opens it.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

#include "platform/files/FileNames.h"
#include "platform/files/PictureFile.h"
#include "platform/files/QtReaders.h"
#include "platform/services/BusyJob.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Guard.h"
#include "platform/widgets/ImageView.h"
#include "ui/main/UMain.h"
#include "ui_UMain.h"

void TForm1::SpeedButtonFileOpenClick() {
  if (!CloseUnsavedPages()) return;
  const std::optional<QString> path = Dialogs().OpenPictureFileName(this);
  if (!path) return;
  LoadSource(FileNameBytes(*path));
}

void TForm1::OpenFile(const std::string& fileName) {
  if (!CloseUnsavedPages()) return;
  LoadSource(fileName);
}

void TForm1::LoadSource(std::string file) {
  TLoadedPicture loaded = RunBusy([&file] { return ReadAnyPicture(file); });
  SetSourcePicture(std::move(loaded.Bitmap), std::move(file));
  // What the picture lost on loading, as dipdesk-cli notes it, under the source page's name.
  QString status = ui->PageControlImage->tabText(0);
  for (const TLossNote& note : LossNotes(loaded.Info))
    status += QLatin1Char('\n') + QString::fromUtf8(note.Chinese);
  ui->PageControlImage->setTabToolTip(0, status);
  PlotHistogram(*RecordOfPage(ActivePage()));
  emit PageChanged(ActivePage());
}

void TForm1::SetSourcePicture(TBitmap picture, std::string fileName) {
  auto record = std::make_shared<TPageRecord>();
  record->Picture = std::make_shared<const TBitmap>(std::move(picture));
  record->FileName = std::move(fileName);
  ui->TabSheetSource->Record = record;
  FreeUnreadPictures();
  ui->ImageSource->SetPicture(record->Picture);
  ui->ImageSource->ShowFromStart();  // and with it every page
}

namespace {

// The one local file a drag carries, or an empty name.
std::string DroppedFile(const QMimeData* data) {
  if (!data->hasUrls() || data->urls().size() != 1) return {};
  const QUrl url = data->urls().constFirst();
  return url.isLocalFile() ? FileNameBytes(url) : std::string();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::string path = DroppedFile(event->mimeData());
  if (path.empty()) return;
  event->acceptProposedAction();
  // The drag ends first: the questions and the loading run after it, from the event loop,
  // so the program the file came from is not left waiting for them.
  QTimer::singleShot(0, this, [this, path] { Guarded([&] { OpenFile(path); }); });
}

void TForm1::SpeedButtonSaveAsClick() { SavePage(ActivePage()); }

void TForm1::SpeedButtonCloseClick() {
  TTabSheet* page = ActivePage();
  if (page == ui->TabSheetSource) return;
  if (!OfferToSave(page, QStringLiteral("当前图片没有保存，是否继续操作并保存"))) return;
  DestroyPage(page);
}

void TForm1::FormCloseQuery(bool& canClose) { canClose = CloseUnsavedPages(); }
