#pragma once

// The tool bar images of the INI text editor, drawn in code at 16 by 16 pixels.

#include <QIcon>
#include <QPixmap>

enum class TQuilletGlyph { New, Open, Save, Cut, Copy, Paste };

QIcon QuilletGlyph(TQuilletGlyph glyph);

// The gutter image of bookmark `number` (0 to 9): the digit on a small blue tab.
QPixmap BookmarkGlyph(int number);
