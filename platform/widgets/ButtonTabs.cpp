#include "platform/widgets/ButtonTabs.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <qdrawutil.h>

namespace {

const QColor ButtonFace(192, 192, 192);  // the classic scheme's silver

class TButtonTabsStyle : public QProxyStyle {
public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element != CE_TabBarTabShape)
      return QProxyStyle::drawControl(element, option, painter, widget);
    // The desktop's classic button: a two-pixel bevel, raised, or sunken for the active tab.
    const bool active = option->state & State_Selected;
    const QBrush face(ButtonFace);
    qDrawWinButton(painter, option->rect.adjusted(1, 1, -1, -1), option->palette, active, &face);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameTabWidget) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  // The pages fill the area below the buttons: no room for a frame.
  QRect subElementRect(SubElement element, const QStyleOption* option,
                       const QWidget* widget) const override {
    if (element == SE_TabWidgetTabContents) element = SE_TabWidgetTabPane;
    return QProxyStyle::subElementRect(element, option, widget);
  }
};

}  // namespace

void UseButtonTabs(QTabWidget* pages) {
  pages->setDocumentMode(false);
  // A widget's style reaches neither its children nor anything else: set on both parts.
  auto* style = new TButtonTabsStyle;
  style->setParent(pages);
  pages->setStyle(style);
  pages->tabBar()->setStyle(style);
}
