// Tool windows that stay out of the way: a tool window opens beside its owner window (right of
// it, else left, else below, on the owner's screen), never over the part of the owner it must
// keep clear (the pages and their tab bar), or where the user left it in an earlier run if that
// place lies on a screen. Its place and its text size (Ctrl+plus, Ctrl+minus in it) are kept in
// the user's settings under the window's object name.
#pragma once

#include <vector>

#include <QRect>
#include <QSize>

class QWidget;

// Rectangles in screen coordinates, frames included.
struct TToolWindowRoom {
  QRect Screen;                   // the screen's available area
  QRect Owner;                    // the owner window
  QRect KeepClear;                // the part of the owner never covered
  std::vector<QRect> Taken = {};  // other tool windows, avoided where the screen has room
};

// Where a tool window `wanted` large (at least `minimum`) opens: the first of the right, left and
// below strips beside the owner where it fits at its size, else where it fits shrunk (places
// clear of the other tool windows first), else right of the area kept clear (over the owner's
// edge), shrunk to that room; always inside the screen.
QRect PlaceToolWindow(const TToolWindowRoom& room, QSize wanted, QSize minimum);

// True when `frame` lies wholly on one of the screens.
bool OnSomeScreen(const QRect& frame);

// Places `tool`, a tool window of `owner`, on its first show, keeps the place the user moves it
// to and its text size.
void KeepToolWindow(QWidget* tool, QWidget* owner, QWidget* keepClear);
