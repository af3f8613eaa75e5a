#pragma once

// The tool bar images of the INI text editor, drawn in code at 16 by 16 pixels.

#include <QIcon>

enum class TQuilletGlyph { New, Open, Save, Cut, Copy, Paste };

QIcon QuilletGlyph(TQuilletGlyph glyph);
