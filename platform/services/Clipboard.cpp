#include "platform/services/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

void CopyToClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

void CopyImageToClipboard(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
