#pragma once

// The composite designer's images, drawn in code at 16 by 16 pixels: the tool bar's image list
// (entries 0 to 8), the Add button's arrow and the material button's list glyph.

#include <QIcon>

// The image list entries, by the tool bar buttons that show them.
enum TDesignerGlyph : int {
    dgAccept = 0,
    dgCancel = 1,
    dgClear = 2,
    dgRead = 3,
    dgWrite = 4,
    dgRefresh = 5,
    dgMaterial = 6,
    dgManage = 7,
    dgUnits = 8,
};

QIcon DesignerGlyph(TDesignerGlyph glyph);
// The Add button's glyph: an arrow into the table.
QIcon AddGlyph();
// The material button's glyph: a list to choose from.
QIcon ChooseGlyph();
