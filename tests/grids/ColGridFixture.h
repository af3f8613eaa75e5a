#pragma once

// A column grid in a window, as the tests of the edit grid and the column grid drive it: its
// set-up messages recorded instead of shown, and the composite designer's layer table.

#include "TxColGrids.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class TestColGrid : public TxColGrid
{
public:
    using TxColGrid::TxColGrid;

    // The messages the grid showed: text, and whether with the error icon.
    std::vector<std::pair<std::string, bool>> messages;

    using TxColGrid::CellBounds;
    using TxColGrid::ExactCellValue;
    using TxColGrid::KeptValues;
    using TxColGrid::MouseDown;

protected:
    void ShowMessage(const QString &text, bool error) override
    {
        messages.emplace_back(text.toStdString(), error);
    }
};

// The designer's seven layer-table definitions.
inline const std::vector<std::string> LayerDefs = {
    "#; ; ;",
    "Description; %S; ; NPE",
    "L; %0.0f; ; NPE; 0; 10000",
    "R; %0.0f; ; NPE; 0; 0",
    "K; %0.0f; ; NPE; 0; 0",
    "ro; %0.0f; ; NPE; 0; 0",
    "Cp; %0.0f; ; NPE; 0; 0",
};

// The layer table set up as the designer sets it up: definitions, the units-click handler,
// units of columns 2 to 6, only the thickness editable, column 2 current.
inline void SetUpLayerTable(TxColGrid &grid)
{
    grid.SetFieldDefList(LayerDefs);
    grid.SetUnitsClickHandler(PickFieldUnits);
    grid.SetFieldUnits(2, utLengthSec, 2, 2, ft_Fixed, 1.0, 0.0);
    grid.SetFieldUnits(3, utThermalResist, 0, 0, ft_Fixed, 1.0, 0.0);
    grid.SetFieldUnits(4, utConductivity, 1, 1, ft_Fixed, 1.0, 0.0);
    grid.SetFieldUnits(5, utDensity, 0, 0, ft_Fixed, 1.0, 0.0);
    grid.SetFieldUnits(6, utSpecificHeat, 0, 0, ft_Fixed, 1.0, 0.0);
    for (int index : {1, 3, 4, 5, 6})
        grid.SetFieldEnabled(index, false);
    grid.SetCurCol(2);
}

class ColGridWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&host);
        grid = new TestColGrid;
        grid->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        grid->setFixedSize(460, 160);
        other = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(other);
    }

    void show()
    {
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        grid->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(grid->hasFocus());
    }

    // The texts of a row, from column `from` on.
    std::vector<std::string> rowTexts(int row, int from = 0) const
    {
        std::vector<std::string> texts;
        for (int c = from; c < grid->ColCount(); ++c)
            texts.push_back(grid->CellText(c, row).toStdString());
        return texts;
    }

    // The centre of a cell in the grid's client (viewport) coordinates.
    QPoint centre(int col, int row) const { return grid->CellBounds(col, row).center(); }

    void click(int col, int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(grid->viewport(), button, {}, centre(col, row));
        QApplication::processEvents();
    }

    QImage shot() const
    {
        return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The darkest colour painted inside a cell: the colour of its text.
    static QColor textColourIn(const QImage &image, const QRect &cell)
    {
        int best = 255 * 3 + 1;
        QColor colour;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < best) {
                    best = c.red() + c.green() + c.blue();
                    colour = c;
                }
            }
        return colour;
    }

    QWidget host;
    TestColGrid *grid = nullptr;
    QLineEdit *other = nullptr;
};
