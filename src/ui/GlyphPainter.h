#pragma once

// The painter of the glyphs both windows draw in code (tool bar images, gutter marks): one
// set-up of the pixmap and the painter, and the strokes the glyphs share.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPointF>
#include <QSize>

#include <functional>

class QPainter;

namespace GlyphPainter {

// The dark grey of outlines.
inline const QColor Outline(64, 64, 64);

// Smooth edges are antialiased; sharp ones fall on whole pixels.
enum class Edges { Sharp, Smooth };

using Draw = std::function<void(QPainter &)>;

// A pixmap of `size` on a transparent ground, drawn by `draw` with a painter made for it.
QPixmap drawPixmap(const Draw &draw, Edges edges, QSize size = QSize(16, 16));
// A 16 x 16 tool bar image.
QIcon drawIcon(const Draw &draw, Edges edges);

// A white sheet of paper from `topLeft` to `bottomRight`, its top right corner cut off by 3
// pixels, outlined in Outline one pixel wide. The outline pen stays set.
void drawSheet(QPainter &p, QPointF topLeft, QPointF bottomRight);

// Lines of text across a sheet from `topLeft` to `bottomRight`: from `first` below its top, one
// every `step` while above the bottom's last pixel, 2 pixels in from either side.
void drawTextLines(QPainter &p, QPointF topLeft, QPointF bottomRight, qreal first, qreal step,
                   const QColor &colour);

} // namespace GlyphPainter
