#include "platform/services/QtDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Texts are written with Windows line ends ("\r\n"); Qt shows a lone "\r" as a glyph.
QString DisplayText(const QString& text) {
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

QWidget* ActiveOwner() { return QApplication::activeWindow(); }

QString OpenPictureFilter() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return QStringLiteral("图片文件 (%1);;所有文件 (*)").arg(patterns.join(u' '));
}

// The save dialog's name filters, BMP first and the default, each with the format it writes
// and the suffix it adds to a bare name.
struct TSaveFilter {
  const char16_t* Filter;
  const char* Format;
  const char* Suffix;
};
constexpr TSaveFilter SaveFilters[] = {
    {u"位图文件 (*.bmp)", "bmp", "bmp"},          {u"PNG 图像 (*.png)", "png", "png"},
    {u"TIFF 图像 (*.tif *.tiff)", "tiff", "tif"}, {u"JPEG 图像 (*.jpg *.jpeg)", "jpeg", "jpg"},
    {u"WebP 图像 (*.webp)", "webp", "webp"},      {u"所有文件 (*)", "", "bmp"},
};

const TSaveFilter& SaveFilterOf(const QString& filter) {
  for (const TSaveFilter& entry : SaveFilters)
    if (filter == QString::fromUtf16(entry.Filter)) return entry;
  return SaveFilters[0];
}

// Qt's own dialog ends on Enter in its name box while the box's completion list is still up;
// kept for the next use, the hidden dialog would leave that list on screen, eating the next
// click and holding the keys. The list closes first.
class TFileDialog : public QFileDialog {
public:
  using QFileDialog::QFileDialog;
  void done(int result) override {
    for (const QCompleter* completer : findChildren<QCompleter*>()) completer->popup()->hide();
    QFileDialog::done(result);
  }
};

// True when `kept` is a dialog of `owner` already; otherwise makes a new one there.
bool KeptFor(QPointer<QFileDialog>& kept, QWidget* owner) {
  if (kept && kept->parentWidget() == owner) return true;
  delete kept;
  kept = new TFileDialog(owner);
  return false;
}

// Runs a modal dialog, then gives its owner window the keys again: a window manager does that
// when a dialog closes, but on a display without one nothing would have them until a click.
int RunModal(QDialog& dialog) {
  const int result = dialog.exec();
  if (QWidget* owner = dialog.parentWidget()) owner->window()->activateWindow();
  return result;
}

std::optional<QString> RunFileDialog(QFileDialog& dialog) {
  if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

// Every text is shown as it stands (Qt::PlainText): Qt's automatic format would take a typed
// "<b>3*3</b>" or "<u>5" in a caption or a cell for markup.
int RunBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
           QMessageBox::StandardButtons buttons, QWidget* owner) {
  QMessageBox box(icon, caption, DisplayText(text), buttons, owner);
  box.setTextFormat(Qt::PlainText);
  if (buttons & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
  return RunModal(box);
}

}  // namespace

TAnswer TQtDialogs::AskYesNoCancel(QWidget* owner, const QString& caption, const QString& text) {
  switch (RunBox(QMessageBox::NoIcon, caption, text,
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner)) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    default: return TAnswer::Cancel;
  }
}

void TQtDialogs::Inform(QWidget* owner, const QString& caption, const QString& text) {
  RunBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
}

void TQtDialogs::ShowMessage(const QString& text) {
  RunBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
         ActiveOwner());
}

void TQtDialogs::ShowError(const QString& text) {
  RunBox(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
         ActiveOwner());
}

std::optional<QString> TQtDialogs::OpenPictureFileName(QWidget* owner) {
  if (!KeptFor(FOpenDialog, owner)) {
    FOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    FOpenDialog->setFileMode(QFileDialog::ExistingFile);
    FOpenDialog->setNameFilter(OpenPictureFilter());
  }
  const std::optional<QString> path = RunFileDialog(*FOpenDialog);
  if (path) FOpenDialog->setDirectory(QFileInfo(*path).absolutePath());  // also for a typed path
  return path;
}

std::optional<TSavePictureChoice> TQtDialogs::SavePictureFileName(QWidget* owner) {
  if (!KeptFor(FSaveDialog, owner)) {
    FSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    FSaveDialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const TSaveFilter& entry : SaveFilters) filters << QString::fromUtf16(entry.Filter);
    FSaveDialog->setNameFilters(filters);
    FSaveDialog->setDefaultSuffix(QStringLiteral("bmp"));
    // A bare name gets the chosen filter's suffix; under all files, BMP's, as before.
    QObject::connect(FSaveDialog, &QFileDialog::filterSelected, FSaveDialog,
                     [dialog = FSaveDialog.data()](const QString& filter) {
                       dialog->setDefaultSuffix(QString::fromLatin1(SaveFilterOf(filter).Suffix));
                     });
  }
  const std::optional<QString> path = RunFileDialog(*FSaveDialog);
  if (!path) return std::nullopt;
  FSaveDialog->selectFile(*path);  // the next save starts from this one
  return TSavePictureChoice{
      *path, QString::fromLatin1(SaveFilterOf(FSaveDialog->selectedNameFilter()).Format)};
}

namespace {

// The suffix of a name filter's first pattern: "png" for "PNG 图像 (*.png)".
QString SuffixOfFilter(const QString& filter) {
  const qsizetype at = filter.indexOf(QStringLiteral("(*."));
  if (at < 0) return {};
  const QString rest = filter.mid(at + 3);
  return rest.left(rest.indexOf(QRegularExpression(QStringLiteral("[ )]"))));
}

// Qt's folder dialog takes only a folder that exists: a typed new one is made first.
class TFolderDialog : public TFileDialog {
public:
  using TFileDialog::TFileDialog;

protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty() && !chosen.constFirst().isEmpty()) QDir().mkpath(chosen.constFirst());
    TFileDialog::accept();
  }
};

}  // namespace

std::optional<QString> TQtDialogs::SaveFileName(QWidget* owner, const QString& caption,
                                                const QString& filters) {
  TFileDialog dialog(owner, caption);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(filters);
  dialog.setDefaultSuffix(SuffixOfFilter(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& f) { dialog.setDefaultSuffix(SuffixOfFilter(f)); });
  return RunFileDialog(dialog);
}

std::optional<QString> TQtDialogs::FolderName(QWidget* owner, const QString& caption) {
  TFolderDialog dialog(owner, caption);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  return RunFileDialog(dialog);
}

bool TQtDialogs::ExecModal(QDialog& dialog) { return RunModal(dialog) == QDialog::Accepted; }
