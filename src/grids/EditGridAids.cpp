/*
 * Places the editing aids of an edit grid cell: the square aid button, the two spin buttons cut
 * from that square, and the pull-down list window. The spin buttons reuse AidButtonRect, so both
 * kinds of button share one square. PullDownListRect sizes the list from its items, then keeps it
 * on screen.
 */
#include "EditGridAids.h"

#include <algorithm>
#include <cmath>

GridRect AidButtonRect(const GridRect &cell, int originX, int originY)
{
    if (cell.isEmpty())
        return {};
    const int side = cell.Bottom - cell.Top;
    // Right is exclusive, so the +1 puts the button's right edge one pixel past the cell's: cell
    // {0,0,50,16} at origin 0 gives {35,0,51,16}.
    const int left = originX + cell.Right - side + 1;
    const int top = originY + cell.Top;
    return {left, top, left + side, top + side};
}

SpinButtonRects SpinButtonsRect(const GridRect &cell, int originX, int originY)
{
    const GridRect square = AidButtonRect(cell, originX, originY);
    if (square.isEmpty())
        return {};
    const int side = square.Right - square.Left;
    // Under the default rounding mode halves go to even: side 17 gives 8.5, which rounds to 8, so
    // the two buttons together end one pixel above the square's bottom.
    const int half = int(std::nearbyint(side / 2.0));
    const GridRect up{square.Left, square.Top, square.Right, square.Top + half};
    const GridRect down{square.Left, up.Bottom, square.Right, up.Bottom + half};
    return {up, down};
}

PullDownListGeometry PullDownListRect(const PullDownListParams &p)
{
    const int count = int(p.TextWidths.size());
    int width = p.GridLineWidth + (p.Cell.Right - p.Cell.Left);
    for (const int textWidth : p.TextWidths) {
        const int wanted = textWidth + 8;
        if (wanted < 200 && wanted > width)
            width = wanted;
    }
    // One row more than the items shown: 3 items of 16 pixels give 64, and any count above 5 gives
    // 96.
    const int height = p.ItemHeight * (std::min(count, 5) + 1);
    int left = p.OriginX + p.Cell.Left + p.GridLineWidth;
    int top = p.OriginY + p.Cell.Top + p.GridLineWidth + p.DefaultRowHeight;

    PullDownListGeometry g;
    const int inside = std::max(0, height - 2 * p.FrameWidth);
    // With height 64 and frame 1, the 62 pixels inside hold 3 whole items, so ShownHeight is 2 +
    // 48 = 50. A zero ItemHeight skips the division and counts one item.
    const int items = p.ItemHeight > 0 ? std::max(1, inside / p.ItemHeight) : 1;
    g.ShownHeight = 2 * p.FrameWidth + items * std::max(0, p.ItemHeight);

    if (!p.Screen.isEmpty()) {
        // The bottom test uses ShownHeight; when it fails the list ends at the cell's top, but
        // never starts above Screen.Top.
        if (top + g.ShownHeight > p.Screen.Bottom)
            top = std::max(p.Screen.Top, p.OriginY + p.Cell.Top - g.ShownHeight);
        if (left + width > p.Screen.Right)
            left = std::max(p.Screen.Left, p.Screen.Right - width);
    }
    g.Rect = {left, top, left + width, top + height};
    return g;
}
