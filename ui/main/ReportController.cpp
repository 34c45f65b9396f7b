#include "ui/main/ReportController.h"

#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QShortcut>

#include "platform/files/FileNames.h"
#include "platform/pages/LabReport.h"
#include "platform/services/BusyJob.h"
#include "platform/services/Dialogs.h"
#include "platform/services/Guard.h"
#include "platform/widgets/LabReportFiles.h"
#include "platform/widgets/TabSheet.h"
#include "ui/main/ExplainController.h"
#include "ui/main/UMain.h"

TReportController::TReportController(TForm1& form, TExplainController& explaining)
    : QObject(&form), FForm(form), FProgress(new QProgressBar(&form)) {
  FProgress->setObjectName(QStringLiteral("ReportProgress"));
  FProgress->setFormat(QStringLiteral("正在写实验报告：%v / %m 个文件"));
  FProgress->hide();
  connect(new QShortcut(Qt::CTRL | Qt::Key_E, &form), &QShortcut::activated, this,
          [this] { Guarded([this] { ExportReport(); }); });
  connect(&explaining, &TExplainController::PageMenuOpening, this, [this](QMenu* menu) {
    connect(menu->addAction(QStringLiteral("导出实验报告…\tCtrl+E")), &QAction::triggered, this,
            [this] { Guarded([this] { ExportReport(); }); });
  });
}

void TReportController::ExportReport() {
  const std::optional<QString> folder =
      Dialogs().FolderName(&FForm, QStringLiteral("导出实验报告"));
  if (!folder) return;
  std::vector<std::shared_ptr<const TPageRecord>> records;
  std::vector<std::string> captions;
  for (TTabSheet* page : FForm.PagesInTabOrder()) {
    records.push_back(FForm.RecordOfPage(page));
    captions.push_back(FForm.CaptionOfPage(page).toStdString());
  }
  const std::vector<TReportPage> pages = ReportPages(records, captions);
  const TReportSource source = ReportSourceOf(*records.front());
  const std::string path = FileNameBytes(*folder);

  // At the foot of the window, over the pages' panel, while the files are written.
  FProgress->setGeometry(8, FForm.height() - 26, std::min(360, FForm.width() - 16), 20);
  FProgress->setRange(0, 0);
  FProgress->show();
  FProgress->raise();
  {
    const auto hide = qScopeGuard([this] { FProgress->hide(); });
    QProgressBar* bar = FProgress;
    RunBusyJob([&] {
      WriteLabReport(path, source, pages, [bar](int done, int total) {
        QMetaObject::invokeMethod(
            bar,
            [bar, done, total] {
              bar->setRange(0, total);
              bar->setValue(std::max(bar->value(), done));
            },
            Qt::QueuedConnection);
      });
    });
  }
  ShowMessage(
      QStringLiteral("实验报告已写入“%1”：在浏览器中打开 index.html，打印为 PDF 时每页一个结果。")
          .arg(*folder));
}
