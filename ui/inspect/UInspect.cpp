#include "ui/inspect/UInspect.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "imaging/ExplainText.h"
#include "platform/services/Clipboard.h"
#include "platform/services/Guard.h"

TInspectorWindow::TInspectorWindow(QWidget* owner, TCaptionOf captionOf)
    : QWidget(owner, Qt::Tool),
      FPlace(new QLabel(this)),
      FBack(new QPushButton(QStringLiteral("上一步"), this)),
      FForward(new QPushButton(QStringLiteral("下一步"), this)),
      FFollow(new QPushButton(QStringLiteral("跟随鼠标"), this)),
      FCopy(new QPushButton(QStringLiteral("复制"), this)),
      FChannel(new QComboBox(this)),
      FText(new QPlainTextEdit(this)),
      FCaptionOf(std::move(captionOf)) {
  setObjectName(QStringLiteral("InspectorWindow"));
  setWindowTitle(QStringLiteral("像素检查器"));
  FBack->setObjectName(QStringLiteral("InspectorBack"));
  FForward->setObjectName(QStringLiteral("InspectorForward"));
  FFollow->setObjectName(QStringLiteral("InspectorFollow"));
  FCopy->setObjectName(QStringLiteral("InspectorCopy"));
  FText->setObjectName(QStringLiteral("InspectorText"));
  FPlace->setTextFormat(Qt::PlainText);
  FChannel->addItems({QStringLiteral("全部通道"), QStringLiteral("蓝"), QStringLiteral("绿"),
                      QStringLiteral("红")});
  FText->setReadOnly(true);
  FText->setAccessibleName(QStringLiteral("像素说明"));
  FChannel->setAccessibleName(QStringLiteral("通道"));
  FText->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Grids line up in a fixed-width font; this one also has the Chinese glyphs.
  QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
  font.setStyleHint(QFont::Monospace);
  FText->setFont(font);
  FText->setPlainText(QStringLiteral("把鼠标移到任一页的图片上；单击固定像素，方向键微调。"));

  auto* buttons = new QHBoxLayout;
  for (QWidget* widget : {static_cast<QWidget*>(FBack), static_cast<QWidget*>(FForward),
                          static_cast<QWidget*>(FFollow), static_cast<QWidget*>(FChannel),
                          static_cast<QWidget*>(FCopy)})
    buttons->addWidget(widget);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPlace);
  layout->addLayout(buttons);
  layout->addWidget(FText);
  resize(620, 520);

  // The window itself keeps the arrow keys: they nudge the pixel.
  // The text is selected with the mouse or Ctrl+A and copied with Ctrl+C all the same.
  for (QWidget* widget :
       std::initializer_list<QWidget*>{FBack, FForward, FFollow, FChannel, FCopy, FText})
    widget->setFocusPolicy(Qt::NoFocus);
  setFocusPolicy(Qt::StrongFocus);
  connect(FBack, &QPushButton::clicked, this, [this] { Guarded([this] { StepBack(); }); });
  connect(FForward, &QPushButton::clicked, this, [this] { Guarded([this] { StepForward(); }); });
  connect(FFollow, &QPushButton::clicked, this, [this] {
    FPinned = false;
    Guarded([this] { Refresh(); });
  });
  connect(FCopy, &QPushButton::clicked, this,
          [this] { Guarded([this] { CopyToClipboard(CopiedText()); }); });
  connect(FChannel, &QComboBox::currentIndexChanged, this,
          [this] { Guarded([this] { Refresh(); }); });
  FBack->setEnabled(false);
  FForward->setEnabled(false);
  FFollow->setEnabled(false);
}

void TInspectorWindow::Follow(std::shared_ptr<const TPageRecord> page, const QString& caption,
                              QPoint pixel) {
  if (!FPinned) Show(std::move(page), caption, pixel);
}

void TInspectorWindow::Pin(std::shared_ptr<const TPageRecord> page, const QString& caption,
                           QPoint pixel) {
  FPinned = true;
  Show(std::move(page), caption, pixel);
}

void TInspectorWindow::Show(std::shared_ptr<const TPageRecord> page, const QString& caption,
                            QPoint pixel) {
  FTrail = {page};
  FCaption = caption;
  FPixel = pixel;
  Refresh();
}

QString TInspectorWindow::Text() const { return FText->toPlainText(); }

QString TInspectorWindow::CopiedText() const { return FPlace->text() + u'\n' + Text(); }

void TInspectorWindow::StepBack() {
  const std::shared_ptr<const TPageRecord> shown = ShownPage();
  if (!shown || !shown->Input) return;
  FTrail.push_back(shown->Input);
  Refresh();
}

void TInspectorWindow::StepForward() {
  if (FTrail.size() < 2) return;
  FTrail.pop_back();
  Refresh();
}

void TInspectorWindow::FocusText() {
  activateWindow();
  FText->setFocus(Qt::OtherFocusReason);
}

void TInspectorWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    FText->selectAll();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    const QString selected = FText->textCursor().selection().toPlainText();
    if (!selected.isEmpty()) CopyToClipboard(selected);
    return;
  }
  if (!NudgeByArrowKey(*event)) QWidget::keyPressEvent(event);
}

bool TInspectorWindow::NudgeByArrowKey(const QKeyEvent& event) {
  QPoint step;
  switch (event.key()) {
    case Qt::Key_Left: step = {-1, 0}; break;
    case Qt::Key_Right: step = {1, 0}; break;
    case Qt::Key_Up: step = {0, -1}; break;
    case Qt::Key_Down: step = {0, 1}; break;
    default: return false;
  }
  const std::shared_ptr<const TPageRecord> shown = ShownPage();
  if (!shown) {
    Refresh();  // says the page is closed
    return true;
  }
  const TBitmap& picture = *shown->Picture;
  const QPoint moved = FPixel + step;
  if (moved.x() < 0 || moved.y() < 0 || moved.x() >= picture.Width() ||
      moved.y() >= picture.Height())
    return true;
  FPinned = true;
  FPixel = moved;
  Guarded([this] { Refresh(); });
  return true;
}

void TInspectorWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const std::shared_ptr<const TPageRecord> shown = ShownPage()) emit PixelShown(shown, FPixel);
}

void TInspectorWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit PixelShown(nullptr, QPoint());
}

void TInspectorWindow::Refresh() {
  FFollow->setEnabled(FPinned);
  const std::shared_ptr<const TPageRecord> page = ShownPage();
  // The walk back stops at a closed page whose picture is gone, and at one whose step read
  // such a page (FreeUnreadPictures, PageRecord.h).
  const bool gone = !page || page->Picture->Empty();
  if (gone || (page->Step && page->Input->Picture->Empty())) {
    FBack->setEnabled(false);
    FForward->setEnabled(FTrail.size() > 1);
    if (!FTrail.empty())
      FText->setPlainText(gone ? QStringLiteral("这一页已关闭。")
                               : QStringLiteral("这一页读的那一页已关闭。"));
    return;
  }
  const TPageRecord& shown = *page;
  FBack->setEnabled(shown.Input != nullptr);
  FForward->setEnabled(FTrail.size() > 1);
  // Walked back, the page is named by its step: a page read may be closed and have no caption.
  QString place = FCaption;
  if (FTrail.size() > 1)
    place += QStringLiteral("  往回 %1 步：%2")
                 .arg(FTrail.size() - 1)
                 .arg(shown.Step ? QString::fromStdString(StepTitle(*shown.Step))
                                 : QStringLiteral("源图"));
  place += FPinned ? QStringLiteral("  （已固定）") : QStringLiteral("  （跟随鼠标）");
  FPlace->setText(place);
  const int channel = FChannel->currentIndex();
  FText->setAccessibleName(QStringLiteral("像素 (%1, %2)").arg(FPixel.x()).arg(FPixel.y()));
  const QString input = shown.Input ? FCaptionOf(*shown.Input) : QString();
  FText->setPlainText(QString::fromStdString(FInspection.Text(
      page, FPixel.x(), FPixel.y(), channel == 0 ? std::nullopt : std::optional<int>(channel - 1),
      input.toStdString())));
  emit PixelShown(page, FPixel);
}
