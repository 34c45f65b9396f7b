#include "platform/widgets/ToolWindow.h"

#include <algorithm>
#include <array>

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace {

constexpr double SmallestText = 6, LargestText = 36;
constexpr int FrameSettleMs = 300;

QString SettingsKey(const QWidget* tool, const char* name) {
  return QStringLiteral("ToolWindows/%1/%2").arg(tool->objectName(), QLatin1String(name));
}

// `size` shrunk to fit `strip`, never below `minimum`.
QSize FitInto(QSize size, QSize minimum, const QRect& strip) {
  return size.boundedTo(strip.size()).expandedTo(minimum);
}

// `frame` moved the least to lie inside `screen` (its top-left kept on it if it is larger).
QRect InsideScreen(QRect frame, const QRect& screen) {
  frame.moveLeft(
      std::max(screen.left(), std::min(frame.left(), screen.right() + 1 - frame.width())));
  frame.moveTop(
      std::max(screen.top(), std::min(frame.top(), screen.bottom() + 1 - frame.height())));
  return frame;
}

// Follows the window: places it on its first show, remembers where the user moves it, and its
// text size.
class TToolWindowKeeper : public QObject {
public:
  TToolWindowKeeper(QWidget* tool, QWidget* owner, QWidget* keepClear)
      : QObject(tool), FTool(tool), FOwner(owner), FKeepClear(keepClear) {
    tool->installEventFilter(this);
    const QVariant textSize = QSettings().value(SettingsKey(tool, "textSize"));
    if (textSize.isValid()) SetTextSize(textSize.toDouble());
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The window claims its keys before any shortcut of the main window sees them.
    if (event->type() == QEvent::ShortcutOverride && TextSizeStep(static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int by = TextSizeStep(static_cast<QKeyEvent*>(event));
      if (by == 0) return false;
      SetTextSize(FTool->font().pointSizeF() + by);
      QSettings().setValue(SettingsKey(FTool, "textSize"), FTool->font().pointSizeF());
      return true;
    }
    if (event->type() == QEvent::Show && !FPlaced) {
      Place();
      FPlaced = true;
      // The frame is guessed from the owner's (none on a full-screen owner) until the window
      // manager has put its own around the window: then the whole frame is brought on screen.
      QTimer::singleShot(FrameSettleMs, this, [this] {
        const QRect screen = FTool->screen()->availableGeometry();
        const QRect frame = FTool->frameGeometry();
        if (!screen.contains(frame)) {
          FPlacedAt = FTool->pos() + InsideScreen(frame, screen).topLeft() - frame.topLeft();
          FTool->move(FPlacedAt);
        }
      });
    } else if (event->type() == QEvent::Move && FPlaced && FTool->isVisible() &&
               FTool->pos() != FPlacedAt) {
      QSettings().setValue(SettingsKey(FTool, "position"), FTool->pos());
    }
    return false;
  }

private:
  // 1 for Ctrl+plus (or Ctrl+=, the key unshifted), -1 for Ctrl+minus, else 0.
  static int TextSizeStep(const QKeyEvent* key) {
    if (key->modifiers() != Qt::ControlModifier &&
        key->modifiers() != (Qt::ControlModifier | Qt::KeypadModifier))
      return 0;
    return key->key() == Qt::Key_Plus || key->key() == Qt::Key_Equal ? 1
           : key->key() == Qt::Key_Minus                             ? -1
                                                                     : 0;
  }

  void SetTextSize(double points) {
    QFont font = FTool->font();
    font.setPointSizeF(std::clamp(points, SmallestText, LargestText));
    FTool->setFont(font);
  }

  void Place() {
    // The window's frame as the owner's: the tool window has none yet before its first show.
    const QMargins frame(FOwner->geometry().left() - FOwner->frameGeometry().left(),
                         FOwner->geometry().top() - FOwner->frameGeometry().top(),
                         FOwner->frameGeometry().right() - FOwner->geometry().right(),
                         FOwner->frameGeometry().bottom() - FOwner->geometry().bottom());
    const QVariant left = QSettings().value(SettingsKey(FTool, "position"));
    QRect place(left.toPoint(), FTool->size().grownBy(frame));
    if (!left.isValid() || !OnSomeScreen(place)) {
      const QRect keepClear(FKeepClear->mapToGlobal(QPoint(0, 0)), FKeepClear->size());
      std::vector<QRect> taken;
      for (const QWidget* other : FOwner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != FTool && other->isWindow() && other->isVisible())
          taken.push_back(other->frameGeometry());
      place = PlaceToolWindow(
          {FOwner->screen()->availableGeometry(), FOwner->frameGeometry(), keepClear, taken},
          FTool->size().grownBy(frame), FTool->minimumSizeHint().grownBy(frame));
    }
    FTool->resize(place.size().shrunkBy(frame));
    FTool->move(place.topLeft());
    FPlacedAt = place.topLeft();
  }

  QWidget* FTool;
  QWidget* FOwner;
  QWidget* FKeepClear;
  bool FPlaced = false;
  QPoint FPlacedAt;
};

}  // namespace

QRect PlaceToolWindow(const TToolWindowRoom& room, QSize wanted, QSize minimum) {
  const QRect& screen = room.Screen;
  const QRect& owner = room.Owner;
  minimum = minimum.boundedTo(wanted);
  const std::array<QRect, 3> strips = {
      QRect(QPoint(owner.right() + 1, screen.top()), screen.bottomRight()),
      QRect(screen.topLeft(), QPoint(owner.left() - 1, screen.bottom())),
      QRect(QPoint(screen.left(), owner.bottom() + 1), screen.bottomRight())};
  // Right and left level with the owner's top, below level with its left edge.
  const auto at = [&](const QRect& strip, QSize size) {
    const QPoint corner = &strip == &strips[0] ? QPoint(strip.left(), owner.top())
                          : &strip == &strips[1]
                              ? QPoint(strip.right() + 1 - size.width(), owner.top())
                              : QPoint(owner.left(), strip.top());
    return InsideScreen(QRect(corner, size), strip);
  };
  // Beside the owner at its size, else shrunk: first where no other tool window is, else where
  // one is.
  std::vector<QRect> places;
  for (const QRect& strip : strips)
    if (strip.width() >= wanted.width() && strip.height() >= wanted.height())
      places.push_back(at(strip, wanted));
  for (const QRect& strip : strips)
    if (strip.width() >= minimum.width() && strip.height() >= minimum.height())
      places.push_back(at(strip, FitInto(wanted, minimum, strip)));
  for (const QRect& place : places)
    if (std::none_of(room.Taken.begin(), room.Taken.end(),
                     [&place](const QRect& taken) { return taken.intersects(place); }))
      return place;
  if (!places.empty()) return places.front();
  const QRect beside(QPoint(room.KeepClear.right() + 1, screen.top()), screen.bottomRight());
  const QSize size = FitInto(wanted, minimum, beside);
  return InsideScreen(QRect(QPoint(beside.left(), owner.top()), size), screen);
}

bool OnSomeScreen(const QRect& frame) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
    return screen->availableGeometry().contains(frame);
  });
}

void KeepToolWindow(QWidget* tool, QWidget* owner, QWidget* keepClear) {
  new TToolWindowKeeper(tool, owner, keepClear);
}
