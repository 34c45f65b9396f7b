// The classic desktop scheme's colours for every role a window's description leaves open, in
// every colour group, so that no platform theme (a dark one least of all) pairs the window's
// own fixed backgrounds with its text colours: black text on silver and on money green,
// black on white edits, white on the navy selection, and a disabled grey that still reads.
#pragma once

class QWidget;

void UseClassicColours(QWidget* window);
