// The composite designer's layer table: its rows and cells, what the user does to them, and the
// calculation of what they show.

#include "TxCompositeEd.h"

#include "CompositeEdText.h"
#include "TxColGrids.h"
#include "TxFmtEdit.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

#include <algorithm>

using namespace CompositeEdText;

// ---------------------------------------------------------------------------------------------
// Table events

void TCompositeEdForm::WallGridDoSetData(int, int)
{
    m_modified = true;
    CalcComposite();
}

void TCompositeEdForm::WallGridRowMoved(int, int)
{
    if (m_ownRowMoves)
        return;
    NumberRows();
    m_modified = true;
    CalcComposite();
}

void TCompositeEdForm::WallGridClick()
{
    const int row = m_wallGrid->CurRow();
    m_statusText->setText(row > 0 ? m_wallGrid->CellText(lcDescription, row) : QString());
}

void TCompositeEdForm::WallGridExit()
{
    m_statusText->clear();
}

void TCompositeEdForm::WallGridMouseDown(Qt::MouseButton button, int x, int y)
{
    if (button != Qt::RightButton)
        return;
    // By value: GCC 12 at -O2 takes a row filled in through a reference here for a dangling
    // pointer.
    const int32_t row = m_wallGrid->CellAtPoint(x, y).Y;
    if (row <= 0 || row >= m_wallGrid->RowCount())
        return;
    // The menu's commands act on the current row: the row clicked becomes it first.
    if (row != m_wallGrid->CurRow()) {
        StoreCellEdit();
        m_wallGrid->SetCurRow(row);
        WallGridClick();
    }
    m_gridPopup->popup(QCursor::pos());
}

void TCompositeEdForm::WallGridKeyDown(int &key)
{
    if (key == Qt::Key_Delete && !m_wallGrid->Editing()) {
        key = 0;
        Delete1Click();
    }
}

// ---------------------------------------------------------------------------------------------
// The table

void TCompositeEdForm::StoreCellEdit()
{
    // The tool buttons and the Insert key leave a cell's editor open: what it holds is stored
    // and calculated first, as leaving the cell would, so that the command sees the table and
    // the results as the user left them.
    if (m_wallGrid->Editing())
        m_wallGrid->HideEditor();
}

int TCompositeEdForm::DataRowCount() const
{
    return m_wallGrid->RowCount() - 1;
}

const TNumField &TCompositeEdForm::ColumnField(int column) const
{
    return dynamic_cast<const TNumField &>(m_wallGrid->Field(column));
}

void TCompositeEdForm::AddLayerRow()
{
    if (!m_wallGrid->CellText(lcNumber, m_wallGrid->CurRow()).isEmpty()) {
        m_wallGrid->SetRowCount(m_wallGrid->RowCount() + 1);
        m_wallGrid->SetCurRow(m_wallGrid->RowCount() - 1);
    }
    PutLayer(m_wallGrid->CurRow());
}

void TCompositeEdForm::PutLayer(int row)
{
    m_wallGrid->SetCellValue(lcNumber, row, std::int64_t(row));
    // The cell shows the name; its object keeps the bytes and the values the row took, exact,
    // for writing the composite whatever the cells show.
    auto source = std::make_unique<TLayerSource>();
    source->Material = LayerName();
    source->Properties = {m_layerK, m_layerRo, m_layerCp, m_layerR};
    m_wallGrid->SetCellText(lcDescription, row, shownName(source->Material));
    m_wallGrid->SetCellObject(lcDescription, row, source.get());
    m_rowSources.push_back(std::move(source));
    m_wallGrid->SetCellValue(lcThickness, row, numberOf(m_thicknessEd->GetValue()));
    m_wallGrid->SetCellValue(lcResistance, row, m_layerR);
    m_wallGrid->SetCellValue(lcConductivity, row, m_layerK);
    m_wallGrid->SetCellValue(lcDensity, row, m_layerRo);
    m_wallGrid->SetCellValue(lcSpecificHeat, row, m_layerCp);
}

void TCompositeEdForm::NumberRows()
{
    for (int row = 1; row < m_wallGrid->RowCount(); ++row) {
        if (!m_wallGrid->CellText(lcDescription, row).isEmpty())
            m_wallGrid->SetCellText(lcNumber, row, QString::number(row));
    }
}

void TCompositeEdForm::ClearLayers()
{
    {
        m_ownRowMoves = true;
        const auto reset = qScopeGuard([this] { m_ownRowMoves = false; });
        for (int row = m_wallGrid->RowCount() - 1; row >= 2; --row)
            m_wallGrid->RemoveRow(row);
    }
    m_wallGrid->RowStrings(1)->Clear();
    // No cell points at a row source any more.
    m_wallGrid->SetCellObject(lcDescription, 1, nullptr);
    m_rowSources.clear();
    CalcComposite();
}

// ---------------------------------------------------------------------------------------------
// The calculation: every value read back from the cells, in base units.

WallLayer TCompositeEdForm::RowValues(int row)
{
    return WallLayer{
        m_wallGrid->GetCellNumber(lcThickness, row), m_wallGrid->GetCellNumber(lcConductivity, row),
        m_wallGrid->GetCellNumber(lcResistance, row), m_wallGrid->GetCellNumber(lcDensity, row),
        m_wallGrid->GetCellNumber(lcSpecificHeat, row)};
}

void TCompositeEdForm::CalcComposite()
{
    // The rows read once, and the calculation strativo-calc prints, run once: the R column's
    // rounding is in it, as the table shows R.
    std::vector<WallLayer> rows;
    rows.reserve(size_t(DataRowCount()));
    for (int row = 1; row < m_wallGrid->RowCount(); ++row)
        rows.push_back(RowValues(row));
    const WallResult result = CalcLayerTable(rows, ColumnField(lcResistance));
    // A conductive row shows the R of its thickness; a fixed resistance keeps its own.
    for (size_t i = 0; i < rows.size(); ++i)
        m_wallGrid->SetCellValue(lcResistance, int(i) + 1, result.R[i]);
    // The working values of the layer in hand are the last row's afterwards.
    if (!rows.empty()) {
        const WallLayer &last = rows.back();
        m_layerL = last.L;
        m_layerK = last.k;
        m_layerRo = last.ro;
        m_layerCp = last.Cp;
        m_layerR = result.R.back();
    }
    m_totalR = result.Rt;
    m_totalC = result.Cw;
    m_totalL = result.Lo;
    m_uoEd->SetValue(result.Uo);
    m_cpEd->SetValue(result.Cw);
    m_loEd->SetValue(result.Lo);
    m_rFractEd->SetValue(result.RiRt);
}

// ---------------------------------------------------------------------------------------------
// What the rows hold

const TLayerSource *TCompositeEdForm::RowSource(int row) const
{
    const auto *source
        = static_cast<const TLayerSource *>(m_wallGrid->CellObject(lcDescription, row));
    // Only a source of this designer's that still matches the name the cell shows.
    const bool ours = std::any_of(m_rowSources.begin(), m_rowSources.end(),
                                  [source](const auto &owned) { return owned.get() == source; });
    if (!source || !ours || m_wallGrid->CellText(lcDescription, row) != shownName(source->Material))
        return nullptr;
    return source;
}

TLayerSource TCompositeEdForm::RowLayer(int row)
{
    TLayerSource layer;
    // The thickness as held: a display in inches must not change what is stored.
    layer.Thickness = m_wallGrid->GetCellHeldNumber(lcThickness, row);
    if (const TLayerSource *source = RowSource(row)) {
        layer.Material = source->Material;
        layer.Properties = source->Properties;
    } else {
        layer.Material = toBytes(m_wallGrid->CellText(lcDescription, row));
        layer.Properties = {m_wallGrid->GetCellHeldNumber(lcConductivity, row),
                            m_wallGrid->GetCellHeldNumber(lcDensity, row),
                            m_wallGrid->GetCellHeldNumber(lcSpecificHeat, row),
                            m_wallGrid->GetCellHeldNumber(lcResistance, row)};
    }
    return layer;
}
