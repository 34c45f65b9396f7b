// The lab report: Ctrl+E, or "导出实验报告…" in a page's context menu, asks for a folder and
// writes the report of the source and every result page there (LabReportFiles.h), a progress
// bar at the foot of the window meanwhile; the window keeps painting.
#pragma once

#include <QObject>

class QMenu;
class QProgressBar;
class TForm1;
class TExplainController;

class TReportController : public QObject {
  Q_OBJECT
public:
  TReportController(TForm1& form, TExplainController& explaining);

  void ExportReport();

private:
  TForm1& FForm;
  QProgressBar* FProgress;
};
