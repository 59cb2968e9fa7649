// The windows that float over the picture and the guide (bar, menu button, pop-ups): never seen
// unpainted, and translucent only where a compositing manager can show translucency.
#pragma once

#include <QColor>
#include <QList>
#include <QRect>

class QWidget;

namespace OverlayWindow {

// The colour a floating window shows before its first paint: the guide's darkest blue, never black.
QColor restingColour();

// Whether a compositing manager runs on the window's screen (translucency and fades are seen).
bool translucencyAvailable();

// Creates the window's native window with restingColour() as the colour the X server fills it with
// when it is mapped or uncovered, so the moment before the shell paints it is the guide's colour,
// not black or what lay beneath. Harmless off X11.
void prepare(QWidget* window, QColor colour = restingColour());

// Where prepared windows went off the screen within the last ms milliseconds (screen coordinates).
// Without a compositing manager what lay beneath is not drawn again by itself: the window's pixels
// stay there until its owner paints, so a look at the screen must not take them for the picture.
QList<QRect> recentlyUncovered(int ms);

}  // namespace OverlayWindow
