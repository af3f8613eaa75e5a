/*
 * Draws the INI editor's tool bar icons and the bookmark gutter tabs. drawGlyph paints one glyph
 * in integer coordinates, and QuilletGlyph wraps it in a 16 x 16 icon, sharp except for the
 * scissors. Pages come from GlyphPainter::drawSheet; drawPage adds the fold on top of it.
 */
#include "QuilletGlyphs.h"

#include "GlyphPainter.h"

#include <QPainter>

namespace {

using GlyphPainter::Edges;

// A sheet with its top right corner folded.
void drawPage(QPainter &p, const QRect &r)
{
    // QRect's bottomRight is one pixel short of left + width, so QRect(3, 1, 10, 14) spans (3, 1)
    // to (12, 14).
    GlyphPainter::drawSheet(p, r.topLeft(), r.bottomRight());
    // The fold is drawn with the outline pen that drawSheet leaves set.
    p.drawLine(r.right() - 3, r.top(), r.right() - 3, r.top() + 3);
    p.drawLine(r.right() - 3, r.top() + 3, r.right(), r.top() + 3);
}

void drawTextLines(QPainter &p, const QRect &r)
{
    // For Copy's front page (6, 4) to (14, 14), lines fall at y 9 and 11; 13 fails y < 13.
    GlyphPainter::drawTextLines(p, r.topLeft(), r.bottomRight(), 5, 2, QColor(110, 110, 110));
}

void drawGlyph(QPainter &p, TQuilletGlyph glyph)
{
    switch (glyph) {
    case TQuilletGlyph::New:
        drawPage(p, QRect(3, 1, 10, 14));
        break;
    // A folder body and tab, then a lighter open flap drawn over them.
    case TQuilletGlyph::Open: {
        p.setPen(QColor(128, 96, 0));
        p.setBrush(QColor(230, 190, 60));
        p.drawRect(1, 4, 12, 10);
        p.drawRect(1, 2, 5, 2);
        QPolygon flap;
        flap << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 14) << QPoint(1, 14);
        p.setBrush(QColor(250, 220, 110));
        p.drawPolygon(flap);
        break;
    }
    case TQuilletGlyph::Save:
        p.setPen(QColor(20, 40, 100));
        p.setBrush(QColor(50, 90, 180));
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(3, 9, 9, 5);
        break;
    case TQuilletGlyph::Cut:
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawLine(QPointF(4, 1), QPointF(10.5, 10));
        p.drawLine(QPointF(12, 1), QPointF(5.5, 10));
        p.setPen(QPen(QColor(180, 30, 30), 1.5));
        // The handle rings are drawn hollow.
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
        break;
    case TQuilletGlyph::Copy:
        drawPage(p, QRect(1, 1, 9, 11));
        // The back page is drawn first so the front page covers its lower right part.
        drawPage(p, QRect(6, 4, 9, 11));
        drawTextLines(p, QRect(6, 4, 9, 11));
        break;
    case TQuilletGlyph::Paste:
        p.setPen(QColor(90, 60, 20));
        p.setBrush(QColor(180, 130, 60));
        p.drawRect(1, 2, 11, 13);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(4, 1, 5, 3);
        drawPage(p, QRect(6, 6, 9, 9));
        drawTextLines(p, QRect(6, 4, 9, 11));
        break;
    }
}

} // namespace

QIcon QuilletGlyph(TQuilletGlyph glyph)
{
    // The scissors are the one glyph of curves; the others keep to whole pixels.
    const Edges edges = glyph == TQuilletGlyph::Cut ? Edges::Smooth : Edges::Sharp;
    return GlyphPainter::drawIcon([glyph](QPainter &p) { drawGlyph(p, glyph); }, edges);
}

QPixmap BookmarkGlyph(int number)
{
    // A 12 x 14 tab rather than the 16 x 16 tool bar size.
    return GlyphPainter::drawPixmap(
        [number](QPainter &p) {
            p.setPen(QColor(0, 40, 120));
            p.setBrush(QColor(40, 90, 200));
            p.drawRoundedRect(QRectF(0.5, 0.5, 11, 13), 2, 2);
            QFont font = p.font();
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::white);
            // The number is centred in the whole tab, in 10-pixel bold type.
            p.drawText(QRect(0, 0, 12, 14), Qt::AlignCenter, QString::number(number));
        },
        Edges::Smooth, QSize(12, 14));
}
