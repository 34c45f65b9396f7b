#pragma once

// Installs Qt's own Chinese texts, so standard buttons read 是/否/取消. Needs a
// QCoreApplication; does nothing where the translation is not installed.
void InstallQtChineseTranslation();
