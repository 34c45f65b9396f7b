#include "platform/widgets/ClassicColours.h"

#include <QPalette>
#include <QWidget>

void UseClassicColours(QWidget* window) {
  struct TRoleColour {
    QPalette::ColorRole Role;
    QColor Colour;
  };
  const TRoleColour classic[] = {
      {QPalette::Window, QColor(192, 192, 192)},
      {QPalette::WindowText, Qt::black},
      {QPalette::Button, QColor(192, 192, 192)},
      {QPalette::ButtonText, Qt::black},
      {QPalette::Base, Qt::white},
      {QPalette::AlternateBase, QColor(240, 240, 240)},
      {QPalette::Text, Qt::black},
      {QPalette::BrightText, Qt::white},
      {QPalette::PlaceholderText, QColor(72, 72, 72)},
      {QPalette::Light, Qt::white},
      {QPalette::Midlight, QColor(223, 223, 223)},
      {QPalette::Mid, QColor(160, 160, 160)},
      {QPalette::Dark, QColor(128, 128, 128)},
      {QPalette::Shadow, Qt::black},
      {QPalette::Highlight, QColor(0, 0, 128)},
      {QPalette::HighlightedText, Qt::white},
      {QPalette::ToolTipBase, QColor(255, 255, 225)},
      {QPalette::ToolTipText, Qt::black},
      {QPalette::Link, QColor(0, 0, 255)},
      {QPalette::LinkVisited, QColor(128, 0, 128)},
  };
  QPalette palette = window->palette();
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    for (const TRoleColour& entry : classic)
      if (!palette.isBrushSet(group, entry.Role)) palette.setColor(group, entry.Role, entry.Colour);
  window->setPalette(palette);
}
