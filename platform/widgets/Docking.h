// Docking and anchoring of child controls, as the forms' descriptions state them.
//
// Docking: a control docked to an edge of its parent takes the whole length of that edge
// inside the parent's contents rectangle and keeps its own height (top, bottom) or width
// (right); controls on one edge stack from the outside in. A control newly docked to an edge
// goes innermost on it; docking it again to the edge it is on keeps its place. Client
// controls fill what the edges leave. Hidden controls take no room. The parent re-lays its
// docked children when it is resized and when one of them is shown or hidden.
//
// Anchoring: a control anchored to a side of its parent keeps its distance to that side as it
// was when anchored; anchored left and right (or top and bottom) it stretches.
#pragma once

class QWidget;

enum class TAlign { Top, Bottom, Right, Client };

void Dock(QWidget* control, TAlign align);
// Lays out `parent`'s docked children again (after a docked control changed its size).
void Realign(QWidget* parent);

enum TAnchor : unsigned { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
void Anchor(QWidget* control, unsigned anchors);

// Applies the form description: every descendant of `form` with an "anchors" property
// ("left,top,right,bottom", any of them) is anchored as it stands now, then every descendant
// with an "align" property ("top", "bottom", "right", "client") is docked. Controls on one edge
// are docked from the outside in by their designed places.
void ApplyDockingAndAnchors(QWidget* form);
