#pragma once

#include <QString>

// Puts `text` on the desktop's clipboard (and its selection, where it has one).
void CopyToClipboard(const QString& text);
