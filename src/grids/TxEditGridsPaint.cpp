// The edit grid's painting of a cell: text colours by field (grey for disabled fields), the
// data cells' background, and their text as the field shows it.

#include "TxEditGrids.h"

#include "Format.h"

#include <QPainter>

namespace {

// The text a data cell shows: a number or pair in the field's format, else the stored text.
QString shownText(const TField *field, const QString &stored)
{
    const auto *num = dynamic_cast<const TNumField *>(field);
    if (!num)
        return stored;
    const std::string text = stored.toStdString();
    try {
        if (dynamic_cast<const TDelimNumField *>(num)) {
            double first = 0;
            double second = 0;
            if (ParseValuePair(CleanNumberText(text), first, second) && IsPairFormat(num->Format()))
                return QString::fromStdString(Format(num->Format(), {first, second}));
        } else if (IsFloatFormat(num->Format())) {
            return QString::fromStdString(
                Format(num->Format(), {ParseNumber(CleanNumberText(text))}));
        }
    } catch (const EConvertError &) {
        // A text that does not convert is shown as it is.
    }
    return stored;
}

} // namespace

void TxEditGrid::PaintCell(int32_t col, int32_t row, const QRect &rect, TxGridDrawState state)
{
    QPainter *canvas = Canvas();
    const QPalette &pal = palette();
    const TField *field = FieldOrNull(FieldIndexOf(col, row));

    const QColor fieldText = (field && !field->Enabled())
                                 ? pal.color(QPalette::Disabled, QPalette::Text)
                                 : pal.color(QPalette::Text);
    QColor text = canvas->pen().color();
    const bool highlighted
        = (state & gdSelected)
          && (!(state & gdFocused) || (Options() & (xgoDrawFocusSelected | xgoRowSelect)));
    if (!(state & gdFocused) && IsEnumCell(col, row))
        text = pal.color(QPalette::Text);
    else if (!highlighted)
        text = fieldText;

    if (!IsDataCell(col, row)) {
        TxStringGrid::PaintCell(col, row, rect, state);
        return;
    }

    // A data cell is painted here whole, its text drawn once: the string grid's own text would
    // lie over the field's view of it.
    const bool editColour = m_colorEditCol != Color();
    const QRect r = BeginPlainCellPaint(rect);
    if (editColour)
        canvas->fillRect(r, m_colorEditCol);
    if (AlwaysShowCell() && (state & gdSelected) && !IsActiveControl()) {
        canvas->fillRect(r, pal.color(QPalette::ToolTipBase));
        text = pal.color(QPalette::Text);
    }
    // Without the focus a selected cell shows no highlight, unless AlwaysShowCell keeps it; its
    // text then takes the field's colour, not the highlight's, which would vanish on the plain
    // background.
    if (!AlwaysShowCell() && (state & gdSelected) && (!isEnabled() || !IsActiveControl())) {
        canvas->fillRect(r, m_colorEditCol);
        text = fieldText;
    }
    const QString stored = CellText(col, row);
    const QString shown = shownText(field, stored);
    // A number is always shown in its field's format; other text as the grid draws text.
    const bool number = dynamic_cast<const TNumField *>(field) != nullptr;
    if (!shown.isEmpty() && (DefaultDrawing() || number || editColour)) {
        canvas->setPen(text);
        const QRect area(r.left() + 2, r.top() + 2, r.width() - 2, r.height() - 2);
        canvas->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
    EndPlainCellPaint();
    TxDrawGrid::PaintCell(col, row, rect, state);
}
