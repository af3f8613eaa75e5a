/*
 * Sets up the pixmap and painter for every code-drawn glyph and provides the strokes they share.
 * drawPixmap fills a new pixmap with transparency, antialiases only for Edges::Smooth, runs the
 * caller's lambda and ends the painter before returning. drawIcon is drawPixmap at the default 16
 * x 16 wrapped in a QIcon.
 */
#include "GlyphPainter.h"

#include <QPainter>
#include <QPainterPath>

namespace GlyphPainter {

QPixmap drawPixmap(const Draw &draw, Edges edges, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    if (edges == Edges::Smooth)
        p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    // The painter is ended here so that the painting is finished before the pixmap is copied out.
    p.end();
    return pixmap;
}

QIcon drawIcon(const Draw &draw, Edges edges)
{
    return QIcon(drawPixmap(draw, edges));
}

void drawSheet(QPainter &p, QPointF topLeft, QPointF bottomRight)
{
    const qreal left = topLeft.x(), top = topLeft.y();
    const qreal right = bottomRight.x(), bottom = bottomRight.y();
    QPainterPath sheet;
    sheet.moveTo(left, top);
    // The top right corner is cut on a diagonal 3 pixels across and 3 down.
    sheet.lineTo(right - 3, top);
    sheet.lineTo(right, top + 3);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    p.setPen(QPen(Outline, 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
}

void drawTextLines(QPainter &p, QPointF topLeft, QPointF bottomRight, qreal first, qreal step,
                   const QColor &colour)
{
    p.setPen(QPen(colour, 1));
    // Stops before the last pixel above the bottom edge, so no line lies on the outline.
    for (qreal y = topLeft.y() + first; y < bottomRight.y() - 1; y += step)
        p.drawLine(QPointF(topLeft.x() + 2, y), QPointF(bottomRight.x() - 2, y));
}

} // namespace GlyphPainter
