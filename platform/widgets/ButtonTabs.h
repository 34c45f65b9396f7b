// Tabs drawn as buttons: each tab a raised button, the active one pressed in, and no frame
// around the pages. The tab control keeps Qt's tab bar, keys and signals.
#pragma once

class QTabWidget;

void UseButtonTabs(QTabWidget* pages);
