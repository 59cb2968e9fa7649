// The control bar's and menu button's glyphs, drawn as shapes so they stay crisp at any size.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace TransportIcons {

enum class Glyph { Play, Pause, Stop, Rewind, Forward, Guide };

// Paints glyph centred in rect, filling a square of the rect's shorter side.
void paint(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& colour);

// An icon that draws glyph afresh for every size it is asked for (light on dark; grey when disabled).
QIcon icon(Glyph glyph);

}  // namespace TransportIcons
