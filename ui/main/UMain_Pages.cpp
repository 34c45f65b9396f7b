// Result pages: every result is a page captioned with the caption of the page it came from,
// "->" and the operation's name; the page's Tag is its saved flag.
#include <algorithm>
#include <vector>

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QTabBar>

#include "imaging/Explain.h"
#include "imaging/Histogram.h"
#include "platform/pages/PageCommand.h"
#include "platform/services/BusyCursor.h"
#include "platform/services/Dialogs.h"
#include "platform/widgets/Docking.h"
#include "platform/widgets/ImageView.h"
#include "ui/main/UMain.h"
#include "ui_UMain.h"

TTabSheet* TForm1::ActivePage() const {
  return static_cast<TTabSheet*>(ui->PageControlImage->currentWidget());
}

std::vector<TTabSheet*> TForm1::PagesInTabOrder() const {
  std::vector<TTabSheet*> pages;
  for (int i = 0; i < ui->PageControlImage->count(); ++i)
    pages.push_back(static_cast<TTabSheet*>(ui->PageControlImage->widget(i)));
  return pages;
}

std::string TForm1::FileStemOfPage(TTabSheet* page) const {
  const std::vector<TTabSheet*> pages = PagesInTabOrder();
  std::vector<const TPageRecord*> records;
  for (TTabSheet* each : pages) records.push_back(RecordOfPage(each).get());
  return PageFileStems(
      records)[std::size_t(std::find(pages.begin(), pages.end(), page) - pages.begin())];
}

QString TForm1::CaptionOfPage(TTabSheet* page) const {
  return ui->PageControlImage->tabText(ui->PageControlImage->indexOf(page));
}

const std::shared_ptr<TPageRecord>& TForm1::RecordOfPage(TTabSheet* page) const {
  return page->Record;
}

TImageView* TForm1::ImageOfPage(TTabSheet* page) const {
  if (page == ui->TabSheetSource) return ui->ImageSource;
  return page->View;
}

bool TForm1::NeedResultPage(TTabSheet* page, const QString& operationName,
                            const std::shared_ptr<const TPageRecord>& input) {
  QTabWidget* pages = ui->PageControlImage;
  const QString caption = CaptionOfPage(page) + QLatin1String(CaptionArrow) + operationName;
  for (int i = 1; i < pages->count(); ++i) {
    // The caption alone would bring back a page of the picture opened before.
    if (pages->tabText(i) == caption &&
        RecordOfPage(static_cast<TTabSheet*>(pages->widget(i)))->Input == input) {
      {
        const QSignalBlocker quiet(pages);
        pages->setCurrentIndex(i);
      }
      PageControlImageChange();
      return false;
    }
  }
  return true;
}

void TForm1::AddResultPage(TBitmap bitmap, const QString& operationName, TStep step,
                           std::shared_ptr<const TPageRecord> madeFrom) {
  QTabWidget* pages = ui->PageControlImage;
  const QString caption =
      pages->tabText(pages->currentIndex()) + QLatin1String(CaptionArrow) + operationName;
  auto* page = new TTabSheet;
  const std::shared_ptr<TPageRecord>& record = RecordOfPage(page);
  record->Picture = std::make_shared<const TBitmap>(std::move(bitmap));
  record->MadeFrom = std::move(madeFrom);
  record->Step = std::move(step);
  // The grey command converts the source picture whichever page is active (UMain_Point.cpp).
  record->Input = std::holds_alternative<TGrayStep>(*record->Step)
                      ? std::shared_ptr<const TPageRecord>(RecordOfPage(ui->TabSheetSource))
                      : record->MadeFrom;
  // A point step's page is not counted again: its counts follow from its input's.
  if (record->Input && record->Input->Histogram)
    record->Histogram = StepHistogram(*record->Step, *record->Input->Histogram);
  {
    const QSignalBlocker quiet(pages);
    pages->setTabToolTip(pages->addTab(page, caption), caption);
  }
  // Every page of the tab control has the source page's size.
  page->setGeometry(ui->TabSheetSource->geometry());

  auto* panel = new QFrame(page);
  panel->setFrameStyle(ui->PanelImageBed->frameStyle());
  panel->setLineWidth(ui->PanelImageBed->lineWidth());
  panel->setMidLineWidth(ui->PanelImageBed->midLineWidth());
  panel->setPalette(ui->PanelImageBed->palette());
  panel->setAutoFillBackground(true);
  panel->setGeometry(10, 10, page->width() - 20, page->height() - 20);
  Anchor(panel, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
  auto* view = new TImageView(panel);
  page->View = view;
  // Laid out rather than docked: side by side, the page's input comes in beside it.
  auto* views = new QHBoxLayout(panel);
  views->setContentsMargins(0, 0, 0, 0);
  views->setSpacing(2);
  views->addWidget(view);
  view->SetPageView(true);
  view->ShareRegionWith(*ui->ImageSource);
  view->SetPicture(record->Picture);
  // Told apart by a screen reader also when a step ran twice on one page.
  QString name = caption;
  for (int i = 0; i < pages->count(); ++i)
    if (pages->widget(i) != page && pages->tabText(i) == caption)
      name = caption + QStringLiteral("（第 %1 页）").arg(pages->indexOf(page) + 1);
  view->SetAccessibleName(name);
  pages->tabBar()->setAccessibleTabName(pages->indexOf(page), name);
  emit PageAdded(page, view);

  {
    const QSignalBlocker quiet(pages);
    pages->setCurrentWidget(page);
  }
  PageControlImageChange();
}

void TForm1::PageControlImageChange() {
  UpdatePageCommands();
  PlotHistogram(*RecordOfPage(ActivePage()));
  emit PageChanged(ActivePage());
}

void TForm1::UpdatePageCommands() {
  ui->SpeedButtonClose->setEnabled(ActivePage() != ui->TabSheetSource);
}

void TForm1::PlotHistogram(const TPageRecord& page) {
  if (!page.Histogram) page.Histogram = CountGrayLevels(*page.Picture);
  TBitmap plot(ui->ImageTable->width(), ui->ImageTable->height());
  DrawHistogram(*page.Histogram, plot);
  ui->ImageTable->SetPicture(std::move(plot));
}

bool TForm1::SavePage(TTabSheet* page) {
  const std::optional<TSavePictureChoice> choice = Dialogs().SavePictureFileName(this);
  if (!choice) return false;
  {
    const TBusyCursor busy;
    SaveChosenPicture(*RecordOfPage(page)->Picture, *choice);
  }
  page->Tag = 1;
  return true;
}

bool TForm1::OfferToSave(TTabSheet* page, const QString& question) {
  if (page->Tag != 0) return true;
  switch (Dialogs().AskYesNoCancel(this, QStringLiteral("注意"), question)) {
    case TAnswer::Cancel: return false;
    // A result the user asked to keep is never dropped: no save, no closing.
    case TAnswer::Yes: return SavePage(page);
    case TAnswer::No: return true;
  }
  return false;
}

void TForm1::DestroyPage(TTabSheet* page) {
  {
    const QSignalBlocker quiet(ui->PageControlImage);
    delete page;
  }
  FreeUnreadPictures();
  UpdatePageCommands();
}

void TForm1::FreeUnreadPictures() {
  QTabWidget* pages = ui->PageControlImage;
  std::vector<std::shared_ptr<TPageRecord>> open;
  for (int i = 0; i < pages->count(); ++i)
    open.push_back(RecordOfPage(static_cast<TTabSheet*>(pages->widget(i))));
  ::FreeUnreadPictures(open);
}

bool TForm1::CloseUnsavedPages() {
  QTabWidget* pages = ui->PageControlImage;
  for (int i = pages->count() - 1; i >= 1; --i) {
    auto* page = static_cast<TTabSheet*>(pages->widget(i));
    if (page->Tag != 0) continue;
    const QString question = QStringLiteral("图片\"") + pages->tabText(i) +
                             QStringLiteral("\"没有保存，是否继续操作并保存");
    if (!OfferToSave(page, question)) return false;
    DestroyPage(page);
  }
  return true;
}
