#include "platform/widgets/Docking.h"

#include <algorithm>
#include <vector>

#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace {

// Keeps the docked children of one parent; a child QObject of that parent.
class TDockSite : public QObject {
  Q_OBJECT
public:
  explicit TDockSite(QWidget* parent) : QObject(parent) { parent->installEventFilter(this); }

  void Dock(QWidget* control, TAlign align) {
    auto& edge = FDocked[int(align)];
    const bool alreadyThere =
        std::find(edge.begin(), edge.end(), QPointer<QWidget>(control)) != edge.end();
    if (!alreadyThere) {
      for (auto& other : FDocked) std::erase(other, QPointer<QWidget>(control));
      edge.push_back(control);
      control->installEventFilter(this);
    }
    Layout();
  }

  void Layout() {
    auto* parent = static_cast<QWidget*>(this->parent());
    QRect free = parent->contentsRect();
    for (QWidget* c : Shown(TAlign::Top)) {
      c->setGeometry(free.left(), free.top(), free.width(), c->height());
      free.setTop(free.top() + c->height());
    }
    for (QWidget* c : Shown(TAlign::Bottom)) {
      c->setGeometry(free.left(), free.bottom() + 1 - c->height(), free.width(), c->height());
      free.setBottom(free.bottom() - c->height());
    }
    for (QWidget* c : Shown(TAlign::Right)) {
      c->setGeometry(free.right() + 1 - c->width(), free.top(), c->width(), free.height());
      free.setRight(free.right() - c->width());
    }
    for (QWidget* c : Shown(TAlign::Client)) c->setGeometry(free);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool relayout = watched == parent() ? event->type() == QEvent::Resize
                                              : event->type() == QEvent::ShowToParent ||
                                                    event->type() == QEvent::HideToParent;
    if (relayout) Layout();
    return false;
  }

private:
  std::vector<QWidget*> Shown(TAlign align) const {
    std::vector<QWidget*> shown;
    for (const QPointer<QWidget>& c : FDocked[int(align)])
      if (c && !c->isHidden()) shown.push_back(c);
    return shown;
  }

  std::vector<QPointer<QWidget>> FDocked[4];  // by TAlign, outermost first
};

TDockSite& SiteOf(QWidget* parent) {
  auto* site = parent->findChild<TDockSite*>(QString(), Qt::FindDirectChildrenOnly);
  return site ? *site : *new TDockSite(parent);
}

// Keeps one control's distances to the anchored sides of its parent; a child of the control.
class TAnchorKeeper : public QObject {
public:
  TAnchorKeeper(QWidget* control, unsigned anchors)
      : QObject(control), FControl(control), FAnchors(anchors) {
    const QSize area = control->parentWidget()->size();
    const QRect g = control->geometry();
    FRight = area.width() - (g.x() + g.width());
    FBottom = area.height() - (g.y() + g.height());
    control->parentWidget()->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) Follow();
    return false;
  }

private:
  void Follow() {
    const QSize area = FControl->parentWidget()->size();
    QRect g = FControl->geometry();
    if (FAnchors & AnchorRight) {
      if (FAnchors & AnchorLeft)
        g.setWidth(area.width() - FRight - g.x());
      else
        g.moveLeft(area.width() - FRight - g.width());
    }
    if (FAnchors & AnchorBottom) {
      if (FAnchors & AnchorTop)
        g.setHeight(area.height() - FBottom - g.y());
      else
        g.moveTop(area.height() - FBottom - g.height());
    }
    FControl->setGeometry(g);
  }

  QWidget* FControl;
  unsigned FAnchors;
  int FRight;
  int FBottom;
};

unsigned ParseAnchors(const QString& text) {
  unsigned anchors = 0;
  for (const QString& side : text.split(u',', Qt::SkipEmptyParts)) {
    const QString s = side.trimmed();
    if (s == u"left")
      anchors |= AnchorLeft;
    else if (s == u"top")
      anchors |= AnchorTop;
    else if (s == u"right")
      anchors |= AnchorRight;
    else if (s == u"bottom")
      anchors |= AnchorBottom;
  }
  return anchors;
}

}  // namespace

void Dock(QWidget* control, TAlign align) { SiteOf(control->parentWidget()).Dock(control, align); }

void Realign(QWidget* parent) { SiteOf(parent).Layout(); }

void Anchor(QWidget* control, unsigned anchors) {
  // Left and top alone is where a control stays anyway.
  if (anchors & (AnchorRight | AnchorBottom)) new TAnchorKeeper(control, anchors);
}

void ApplyDockingAndAnchors(QWidget* form) {
  const QList<QWidget*> all = form->findChildren<QWidget*>();
  for (QWidget* w : all) {
    const QVariant anchors = w->property("anchors");
    if (anchors.isValid()) Anchor(w, ParseAnchors(anchors.toString()));
  }
  struct TDocking {
    QWidget* Control;
    TAlign Align;
    int Depth;  // distance from the outside of its edge in the designed place
  };
  std::vector<TDocking> docking;
  for (QWidget* w : all) {
    const QString align = w->property("align").toString();
    const QRect g = w->geometry();
    const QSize area = w->parentWidget()->size();
    if (align == u"top")
      docking.push_back({w, TAlign::Top, g.top()});
    else if (align == u"bottom")
      docking.push_back({w, TAlign::Bottom, area.height() - g.bottom()});
    else if (align == u"right")
      docking.push_back({w, TAlign::Right, area.width() - g.right()});
    else if (align == u"client")
      docking.push_back({w, TAlign::Client, 0});
  }
  std::stable_sort(docking.begin(), docking.end(),
                   [](const TDocking& a, const TDocking& b) { return a.Depth < b.Depth; });
  for (const TDocking& d : docking) Dock(d.Control, d.Align);
}

#include "Docking.moc"
