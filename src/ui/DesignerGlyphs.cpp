/*
 * Builds the composite designer's tool bar icons and its Add and material button glyphs, each
 * painted by a lambda onto a new 16 x 16 transparent pixmap through GlyphPainter::drawIcon with
 * antialiasing. The lambdas share three local helpers: a sheet with text lines, a brick wall and
 * an arrow with a filled head. Coordinates ending in .5 centre one-pixel pens on whole pixels
 * under antialiasing, so outlines stay crisp.
 */
#include "DesignerGlyphs.h"

#include "GlyphPainter.h"

#include <QPainter>

#include <cmath>

namespace {

using GlyphPainter::Edges;
using GlyphPainter::Outline;

// A 16 x 16 image drawn by `draw` on a transparent ground, antialiased.
QIcon drawn(const GlyphPainter::Draw &draw)
{
    // Every glyph in this file is smooth; none is drawn with sharp edges.
    return GlyphPainter::drawIcon(draw, Edges::Smooth);
}

void drawSheet(QPainter &p, const QRectF &r)
{
    GlyphPainter::drawSheet(p, r.topLeft(), r.bottomRight());
    // Text lines start 4 below the top, one every 2.5. For dgRead's sheet (5.5, 1.5) to (14.5,
    // 14.5) they fall at y 5.5, 8, 10.5 and 13; 15.5 fails the test y < 13.5.
    GlyphPainter::drawTextLines(p, r.topLeft(), r.bottomRight(), 4, 2.5, QColor(120, 120, 120));
}

// Courses of bricks: the wall the program builds.
void drawBricks(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(110, 40, 20), 1));
    p.setBrush(QColor(190, 80, 45));
    p.drawRect(r);
    // Three courses; dgMaterial's 9-high rect gives courses 3 pixels high.
    const qreal course = r.height() / 3;
    // Only the two joints between courses; the rect's own edges close the top and bottom.
    for (int i = 1; i < 3; ++i)
        p.drawLine(QPointF(r.left(), r.top() + i * course),
                   QPointF(r.right(), r.top() + i * course));
    for (int i = 0; i < 3; ++i) {
        // Even courses get one joint at half the width, odd courses two, at a quarter and three
        // quarters, so the joints stagger. With left 1.5 and width 13 that is x 8, then 4.75 and
        // 11.25.
        const qreal x = r.left() + (i % 2 ? r.width() / 4 : r.width() / 2);
        p.drawLine(QPointF(x, r.top() + i * course), QPointF(x, r.top() + (i + 1) * course));
        if (i % 2)
            p.drawLine(QPointF(x + r.width() / 2, r.top() + i * course),
                       QPointF(x + r.width() / 2, r.top() + (i + 1) * course));
    }
}

void drawArrow(QPainter &p, QPointF from, QPointF to, const QColor &colour)
{
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    // The head is built from the shaft's unit vector `u` and its normal `n`.
    const qreal len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    // Tip 1.5 past `to`, base 3.5 back, 3.5 to either side. For AddGlyph's (2, 8) to (12, 8), u =
    // (1, 0) and n = (0, 1), giving (13.5, 8), (8.5, 11.5) and (8.5, 4.5).
    head << to + u * 1.5 << to - u * 3.5 + n * 3.5 << to - u * 3.5 - n * 3.5;
    // The head is filled only. The painter is left with no pen and the arrow colour as brush for
    // anything drawn after.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

} // namespace

QIcon DesignerGlyph(TDesignerGlyph glyph)
{
    // A value outside the nine cases falls through to the null icon at the end.
    switch (glyph) {
    case dgAccept:
        return drawn([](QPainter &p) {
            p.setPen(QPen(QColor(0, 130, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // A check mark: short stroke down to (6, 12.5), long stroke up to the right.
            p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6, 12.5), QPointF(13.5, 3.5)}));
        });
    case dgCancel:
        return drawn([](QPainter &p) {
            p.setPen(QPen(QColor(200, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        });
    case dgClear:
        return drawn([](QPainter &p) {
            // An empty table.
            p.setPen(QPen(Outline, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.setBrush(QColor(200, 200, 200));
            // A grey header band 3 high over the table's top, then one column line and one row
            // line.
            p.drawRect(QRectF(1.5, 2.5, 13, 3));
            p.drawLine(QPointF(5.5, 2.5), QPointF(5.5, 13.5));
            p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
        });
    case dgRead:
        return drawn([](QPainter &p) {
            drawSheet(p, QRectF(5.5, 1.5, 9, 13));
            // The arrow runs from the left edge into the sheet's left side at x 5.5.
            drawArrow(p, QPointF(1, 8), QPointF(8, 8), QColor(20, 90, 180));
        });
    case dgWrite:
        return drawn([](QPainter &p) {
            // A disk.
            p.setPen(QPen(QColor(20, 40, 100), 1));
            p.setBrush(QColor(50, 90, 180));
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(200, 200, 210));
            p.drawRect(QRectF(3.5, 9.5, 9, 5));
        });
    case dgRefresh:
        return drawn([](QPainter &p) {
            const QColor green(0, 120, 60);
            p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc
            // runs from 100 to 340 degrees on a circle of radius 5.5 round (8, 8).
            p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 240 * 16);
            QPolygonF head;
            // The head sits over the arc's start near the top, pointing right. Its base is the
            // vertical at x 8.
            head << QPointF(8, 0.5) << QPointF(12, 3) << QPointF(8, 5.8);
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            p.drawPolygon(head);
        });
    case dgMaterial:
        return drawn([](QPainter &p) { drawBricks(p, QRectF(1.5, 3.5, 13, 9)); });
    case dgManage:
        return drawn([](QPainter &p) {
            drawSheet(p, QRectF(1.5, 1.5, 10, 13));
            // A pencil across the sheet.
            p.setPen(QPen(QColor(150, 100, 0), 2.4, Qt::SolidLine, Qt::FlatCap));
            // A flat-capped pencil body. The thinner outline stroke from its lower end is the
            // point.
            p.drawLine(QPointF(14.5, 4), QPointF(8, 11.5));
            p.setPen(QPen(Outline, 1.2));
            p.drawLine(QPointF(8, 11.5), QPointF(6.5, 13.5));
        });
    case dgUnits:
        return drawn([](QPainter &p) {
            // A rule with its marks.
            p.setPen(QPen(QColor(120, 90, 20), 1));
            p.setBrush(QColor(245, 210, 100));
            p.drawRect(QRectF(0.5, 5.5, 15, 6));
            // Seven marks at x 2.5, 4.5 up to 14.5. Even ones reach down to y 9, odd ones only to
            // 7.5.
            for (int i = 0; i < 7; ++i) {
                const qreal x = 2.5 + i * 2;
                p.drawLine(QPointF(x, 5.5), QPointF(x, i % 2 ? 7.5 : 9));
            }
        });
    }
    return {};
}

QIcon AddGlyph()
{
    return drawn(
        [](QPainter &p) { drawArrow(p, QPointF(2, 8), QPointF(12, 8), QColor(0, 120, 60)); });
}

QIcon ChooseGlyph()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(Outline, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 12, 12));
        p.setPen(QPen(QColor(20, 90, 180), 1.5));
        for (qreal y : {4.5, 7.5, 10.5})
            p.drawLine(QPointF(3.5, y), QPointF(11.5, y));
    });
}
