#pragma once

#include <QString>

class QImage;

// Puts `text` on the desktop's clipboard (and its selection, where it has one).
void CopyToClipboard(const QString& text);

// Puts `image` on the clipboard as a picture.
void CopyImageToClipboard(const QImage& image);
