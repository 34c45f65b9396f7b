// The start of every benchmark on real windows, before its QApplication exists.
#pragma once

// The offscreen platform unless QT_QPA_PLATFORM names another; its notice for every modal
// dialog is left out of the output, nothing else is.
void UseOffscreenPlatform();
