#pragma once

// Helpers shared by the sources of the grid core; not part of its interface.

#include "GridLayout.h"

#include <QRect>
#include <QString>

namespace TxGridsPrivate {

constexpr int DragTimerInterval = 60;
constexpr int MoveLineWidth = 5;
constexpr int WheelStep = 120;

// Sides of a fixed cell that get a raised edge.
constexpr uint8_t EdgeLeft = 1;
constexpr uint8_t EdgeTop = 2;
constexpr uint8_t EdgeRight = 4;
constexpr uint8_t EdgeBottom = 8;

inline QRect toQRect(const GridRect &r)
{
    if (r == GridRect{})
        return {};
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

} // namespace TxGridsPrivate
