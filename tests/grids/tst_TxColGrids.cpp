// The column grid: columns from definitions, item numbers, replacing a definition, units of a
// column with their headings and values, the set-up messages, and the values it reads and
// writes, with the designer's layer table as the main case.

#include "ColGridFixture.h"
#include "Format.h"

#include <cmath>
#include <limits>

namespace {

using Texts = std::vector<std::string>;

// Reads a real out of a cell value; a value of another kind fails the test and yields NaN, which
// also fails any later comparison.
double realOf(const TCellValue &value)
{
    if (const double *d = std::get_if<double>(&value))
        return *d;
    ADD_FAILURE() << "not a real";
    return std::nan("");
}

TEST_F(ColGridWindow, SevenDefinitionsGiveColumnsHeadingsAndDefaults)
{
    // Runs with and without item numbers; the second pass sets the definitions again on the grid
    // left by the first.
    for (bool numbers : {false, true}) {
        grid->SetShowItemNumbers(numbers);
        grid->SetRowCount(2);
        grid->SetFieldDefList(LayerDefs);
        EXPECT_EQ(grid->ColCount(), 7);
        EXPECT_EQ(grid->FixedCols(), 1);
        EXPECT_EQ(grid->FixedRows(), 1);
        EXPECT_EQ(grid->FieldCount(), 7);
        // Row 0 holds the headings and row 1 the defaults: numeric columns start at 0, and the
        // item number 1 appears only when numbering is on.
        EXPECT_EQ(rowTexts(0), (Texts{"", "Description", "L", "R", "K", "ro", "Cp"}));
        EXPECT_EQ(rowTexts(1), (Texts{numbers ? "1" : "", "", "0", "0", "0", "0", "0"}));
        // Column 0 is never parsed: a plain text field.
        EXPECT_EQ(typeid(grid->Field(0)), typeid(TField));
        EXPECT_EQ(grid->Field(0).Format(), "%S");
        EXPECT_EQ(typeid(grid->Field(2)), typeid(TNumField));
    }
    EXPECT_TRUE(grid->messages.empty());
}

TEST_F(ColGridWindow, WithoutDefinitionsTheGridKeepsItsCellsButNoFixedColumn)
{
    grid->SetFieldDefList(LayerDefs);
    grid->SetCellText(2, 1, QStringLiteral("12"));
    // Clearing the definitions keeps the columns, their cells and headings, but drops the fields
    // and the fixed column.
    grid->SetFieldDefs({});
    EXPECT_EQ(grid->ColCount(), 7);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->FieldCount(), 0);
    EXPECT_EQ(rowTexts(0), (Texts{"", "Description", "L", "R", "K", "ro", "Cp"}));
    // With no field to parse it, the typed 12 reads back as text.
    EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(std::string("12")));

    // One definition makes one column, which cannot be fixed.
    grid->SetFieldDefs({"#; ; ;"});
    EXPECT_EQ(grid->ColCount(), 1);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_TRUE(grid->messages.empty());
}

TEST_F(ColGridWindow, RaisingRowCountNumbersOnlyTheNewLastRow)
{
    grid->SetShowItemNumbers(true);
    // Rows are raised after the definitions so that each raise, not the set-up, decides which rows
    // get numbers.
    grid->SetRowCount(3);
    grid->SetFieldDefList(LayerDefs);
    grid->SetRowCount(4);
    EXPECT_EQ(grid->CellText(0, 3), QStringLiteral("3"));
    // Going from 4 to 7 rows numbers row 6 only; rows 4 and 5 stay blank.
    grid->SetRowCount(7);
    EXPECT_EQ(grid->CellText(0, 4), QString());
    EXPECT_EQ(grid->CellText(0, 5), QString());
    EXPECT_EQ(grid->CellText(0, 6), QStringLiteral("6"));
    // No data rows left: the heading's corner is no row to number.
    grid->SetRowCount(1);
    EXPECT_EQ(grid->CellText(0, 0), QString());
}

TEST_F(ColGridWindow, FailedDefinitionsAreReportedAndBecomePlainColumns)
{
    // After the item-number column, five definitions are refused: L, one with a %n format, one
    // with a NaN lower bound, one with an upper bound of 1e308, and one whose name is 10000
    // characters long.
    grid->SetFieldDefList({"#; ; ;", "L; %0.0f", "Q; %n; ; NPE; 0; 1", "N; %0.1f; ; NPE; NaN; 1",
                           "B; %0.1f; ; NPE; 0; 1e308", std::string(10000, 'x') + "; %S"});
    // The over-long name is cut to MaxFieldDefItem characters in both the message and the heading.
    const std::string cut(MaxFieldDefItem, 'x');
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Error initialising L", true},      {"Error initialising Q", true},
        {"Error initialising N", true},      {"Error initialising B", true},
        {"Error initialising " + cut, true},
    };
    EXPECT_EQ(grid->messages, expected);
    for (int c = 1; c < 6; ++c) {
        EXPECT_EQ(typeid(grid->Field(c)), typeid(TField)) << c;
        EXPECT_EQ(grid->Field(c).Format(), "%S") << c;
    }
    // The default text still comes from the format item.
    EXPECT_EQ(rowTexts(1, 1), (Texts{"0", "", "0.0", "0.0", ""}));
    EXPECT_EQ(grid->CellText(5, 0).toStdString(), cut);
}

TEST_F(ColGridWindow, HeadingTakesTheUnitLabelAfterItsFirstComma)
{
    grid->SetFieldDefList({"#; ; ;", "L; %0.1f; mm; NPE; 0; 10000", "L; %0.1f; ; NPE; 0; 10000",
                           "F; %0.1f; x,y; NPE; 0; 1"});
    // Length units with units value 3 give headings in inches.
    grid->SetFieldUnits(1, utLengthSec, 2, 3, ft_Fixed, 1.0, 0.0);
    grid->SetFieldUnits(2, utLengthSec, 2, 3, ft_Fixed, 1.0, 0.0);
    // Column 1 shows its name and the unit; column 2, whose label was empty, shows the unit alone;
    // column 3, with no units set, keeps its name and label.
    EXPECT_EQ(rowTexts(0, 1), (Texts{"L,inch", "inch", "F,x,y"}));
    // A field without a quantity kind keeps its heading; its own factor converts.
    grid->SetFieldDefList({"#; ; ;", "F; %0.1f; x; NPE; 0; 100"});
    grid->SetCellValue(1, 1, 2.0);
    // With factor 10 and offset 1 the stored 2.0 shows as 2 × 10 + 1 = 21.0 and the upper bound
    // 100 becomes 1001, while reads still give 2.0.
    grid->SetFieldUnits(1, utNone, 0, 0, ft_Fixed, 10.0, 1.0);
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("F,x"));
    EXPECT_EQ(grid->CellText(1, 1), QStringLiteral("21.0"));
    EXPECT_EQ(grid->GetCellValue(1, 1), TCellValue(2.0));
    EXPECT_EQ(grid->GetRangeHi(1), 1001.0);
    EXPECT_TRUE(grid->messages.empty());
}

TEST_F(ColGridWindow, PairColumnRoundTripKeepsBothValues)
{
    grid->SetRowCount(4);
    // One column holds two numbers separated by a slash, each with its own format.
    grid->SetFieldDefList({"#; ; ;", "Size; %0.1f/%0.1f; mm; NPE; 0; 10000"});
    grid->SetFieldUnits(1, utLengthSec, 2, 2, ft_Fixed, 1.0, 0.0);
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("Size,mm"));
    grid->SetCellValue(1, 1, std::string("105/12.34"));
    grid->SetCellValue(1, 2, std::string("0.3/2500"));
    // Row 3 is left empty to see how an empty pair is shown after a change of units.
    grid->SetCellText(1, 3, QString());
    const std::vector<std::string> before = {"105.0/12.3", "0.3/2500.0", ""};
    auto texts = [&] {
        std::vector<std::string> t;
        for (int r = 1; r < 4; ++r)
            t.push_back(grid->CellText(1, r).toStdString());
        return t;
    };
    ASSERT_EQ(texts(), before);
    // The exact values hold the written 12.34, not the 12.3 that is shown.
    const std::vector<TCellValue> exact = {grid->ExactCellValue(grid->Field(1), 1, 1).value(),
                                           grid->ExactCellValue(grid->Field(1), 1, 2).value()};

    grid->SetUnitsValue(1, 3);
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("Size,inch"));
    // In inches: 105 / 25.4 = 4.13, 12.34 / 25.4 = 0.49, 0.3 / 25.4 = 0.01 and 2500 / 25.4 =
    // 98.43; the empty pair now shows zeros.
    EXPECT_EQ(texts(), (std::vector<std::string>{"4.13/0.49", "0.01/98.43", "0.00/0.00"}));
    grid->SetUnitsValue(1, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"105.0/12.3", "0.3/2500.0", "0.0/0.0"}));
    // Back in millimetres the exact values are still those first written, so no precision was lost
    // to the inch display.
    EXPECT_EQ(grid->ExactCellValue(grid->Field(1), 1, 1), exact[0]);
    EXPECT_EQ(grid->ExactCellValue(grid->Field(1), 1, 2), exact[1]);
    EXPECT_TRUE(grid->messages.empty());
}

TEST_F(ColGridWindow, ReplacingADefinitionRewritesItsColumn)
{
    grid->SetRowCount(3);
    SetUpLayerTable(*grid);
    grid->SetCellValue(2, 1, 105.0);
    // A replaced definition resets its column: the 105 written above gives way to the new default
    // 0.
    grid->ReplaceFieldDef(2, "Qty; %d; pcs; Spin; 1; 99");
    EXPECT_EQ(grid->FieldDefs()[2], "Qty; %d; pcs; Spin; 1; 99");
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("Qty,pcs"));
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("0"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("0"));
    const auto &qty = dynamic_cast<const TNumField &>(grid->Field(2));
    EXPECT_EQ(qty.Style(), fs_Spin);
    EXPECT_EQ(qty.RangeHi(), 99);
    // The current cell's editor range follows the new field.
    EXPECT_EQ(grid->CurCol(), 2);
    EXPECT_EQ(grid->EditRangeLo(), 1);
    EXPECT_EQ(grid->EditRangeHi(), 99);
    EXPECT_EQ(grid->EditFormat(), "%d");

    // Column 9 is past the fields and column 0 holds the item numbers; both replacements are
    // reported and change nothing.
    grid->ReplaceFieldDef(9, "X; %S");
    grid->ReplaceFieldDef(0, "X; %S");
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Error replacing field def (col) 9", false},
        {"Error replacing field def (col) 0", false},
    };
    EXPECT_EQ(grid->messages, expected);
    EXPECT_EQ(grid->FieldDefs()[0], "#; ; ;");
    EXPECT_EQ(grid->FieldCount(), 7);
}

// --- The layer table -----------------------------------------------------------------------

struct Layer
{
    // One row of the designer's table: the description followed by the values for columns 2 to 6.
    const char *description;
    double l, r, k, ro, cp;
};

const Layer Layers[] = {
    {"Brick outer leaf", 105, 0.13636363636363635, 0.77, 1700, 0.8},
    {"Cavity", 50, 0.18, 0, 0, 0},
    {"Mineral wool", 75.5, 2.157142857142857, 0.035, 24, 1.03},
    {"Plasterboard", 12.5, 0.059523809523809521, 0.21, 700, 1.09},
};

class LayerTable : public ColGridWindow
{
protected:
    // Row 0 keeps the headings; rows 1 to 4 get their item number, description and five values.
    void SetUp() override
    {
        ColGridWindow::SetUp();
        grid->SetRowCount(5);
        SetUpLayerTable(*grid);
        for (int row = 1; row <= 4; ++row) {
            const Layer &layer = Layers[row - 1];
            grid->SetCellValue(0, row, std::int64_t(row));
            grid->SetCellValue(1, row, std::string(layer.description));
            const double values[] = {layer.l, layer.r, layer.k, layer.ro, layer.cp};
            for (int c = 2; c < 7; ++c)
                grid->SetCellValue(c, row, values[c - 2]);
        }
    }

    // Moves each column with a units kind to the units value that the given system function picks
    // for that kind; columns without a kind are left alone.
    void SwitchUnits(int (*system)(TUnitsType))
    {
        for (int c = 1; c < grid->ColCount(); ++c) {
            const TUnitsType kind = grid->GetUnitsType(c);
            if (kind != utNone)
                grid->SetUnitsValue(c, system(kind));
        }
    }

    // Texts of every row, headings included, for comparing the whole table before and after a
    // change.
    std::vector<Texts> allTexts() const
    {
        std::vector<Texts> rows;
        for (int r = 0; r < grid->RowCount(); ++r)
            rows.push_back(rowTexts(r));
        return rows;
    }
};

TEST_F(LayerTable, IsSetUpAsTheDesignerNeedsIt)
{
    EXPECT_TRUE(grid->messages.empty());
    // The layer-table set-up gives unit-only headings for columns 2 to 6 and rounds each value to
    // its column's format.
    EXPECT_EQ(rowTexts(0), (Texts{"", "Description", "mm", "m²°C/W", "W/mK", "kg/m³", "kJ/kg·K"}));
    EXPECT_EQ(rowTexts(1),
              (Texts{"1", "Brick outer leaf", "105.0", "0.1364", "0.77", "1700", "0.8"}));
    EXPECT_EQ(rowTexts(3), (Texts{"3", "Mineral wool", "75.5", "2.1571", "0.035", "24", "1.03"}));
    std::vector<bool> enabled;
    for (int c = 0; c < grid->FieldCount(); ++c)
        enabled.push_back(grid->Field(c).Enabled());
    // Only the item number and the thickness are enabled.
    EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false, false, false, false}));
    EXPECT_EQ(grid->GetUnitsType(2), utLengthSec);
    EXPECT_EQ(grid->GetUnitsValue(4), 1);
    EXPECT_EQ(grid->GetUnitsType(1), utNone);
    // Column 2 is current, editable from 0 to 10000 mm.
    EXPECT_EQ(grid->CurCol(), 2);
    EXPECT_EQ(grid->EditFormat(), "%0.1f");
    EXPECT_EQ(grid->EditRangeLo(), 0);
    EXPECT_EQ(grid->EditRangeHi(), 10000);
    EXPECT_EQ(grid->GetRangeHi(2), 10000);
    // Column 3 has an upper bound of 0, while column 2 allows up to 10000.
    EXPECT_EQ(grid->GetRangeHi(3), 0);

    // Only the thickness is painted in the text colour; the other columns are grey.
    show();
    grid->SetCurRow(4);
    // The colour is read from a screenshot of each cell in row 1.
    const QImage image = shot();
    for (int c = 1; c < 7; ++c) {
        const QColor expected = c == 2 ? grid->palette().color(QPalette::Text)
                                       : grid->palette().color(QPalette::Disabled, QPalette::Text);
        EXPECT_EQ(textColourIn(image, grid->CellBounds(c, 1)), expected) << c;
    }
}

TEST_F(LayerTable, ReadsCarryTheDisplayRoundingAndEmptyNumbersReadZero)
{
    // Reads give the value as shown, 0.1364, not the 0.13636... that was written.
    EXPECT_EQ(grid->GetCellValue(3, 1), TCellValue(0.1364));
    EXPECT_EQ(grid->GetCellValue(3, 3), TCellValue(2.1571));
    EXPECT_EQ(grid->GetCellValue(2, 3), TCellValue(75.5));
    EXPECT_EQ(grid->GetCellValue(1, 2), TCellValue(std::string("Cavity")));
    // The item-number column reads as text even though an integer was written to it.
    EXPECT_EQ(grid->GetCellValue(0, 2), TCellValue(std::string("2")));
    EXPECT_EQ(grid->ShownValue(3, 0.13636363636363635), TCellValue(0.1364));
    grid->SetCellText(5, 2, QString());
    EXPECT_EQ(grid->GetCellValue(5, 2), TCellValue(0.0));
    EXPECT_EQ(grid->GetCellNumber(5, 2), 0.0);
    // A text column has no number to give, so GetCellNumber raises.
    EXPECT_THROW(grid->GetCellNumber(1, 2), EConvertError);
}

TEST_F(LayerTable, ImperialAndBackKeepsEveryTextAndValue)
{
    const std::vector<Texts> metric = allTexts();
    std::vector<TCellValue> metricValues;
    for (int r = 1; r <= 4; ++r)
        for (int c = 2; c < 7; ++c)
            metricValues.push_back(grid->GetCellValue(c, r));

    // Each column that has a units kind goes to its imperial unit; headings and texts follow.
    SwitchUnits(ImperialUnits);
    EXPECT_EQ(rowTexts(0), (Texts{"", "Description", "inch", "ft²·hr·°F/Btu", "Btu/hr·ft°F",
                                  "lb/ft³", "Btu/lb°F"}));
    EXPECT_EQ(rowTexts(1, 1),
              (Texts{"Brick outer leaf", "4.13", "0.774", "0.444829", "106.1", "0.1911"}));
    // Ordinary reads give what the cells show now: 4.13 inches.
    EXPECT_NEAR(realOf(grid->GetCellValue(2, 1)), 104.902, 1e-9);
    // The current cell's editor follows its column into inches.
    EXPECT_EQ(grid->EditFormat(), "%0.2f");
    // The 10000 mm bound becomes 10000 / 25.4 = 393.70... inches.
    EXPECT_DOUBLE_EQ(grid->EditRangeHi(), 393.7007874015748);

    SwitchUnits(MetricUnits);
    // Back in metric, every text, headings included, matches the original table.
    EXPECT_EQ(allTexts(), metric);
    // The exact values written are still there for the next change of units.
    for (int r = 1; r <= 4; ++r) {
        const Layer &layer = Layers[r - 1];
        const double written[] = {layer.l, layer.r, layer.k, layer.ro, layer.cp};
        for (int c = 2; c < 7; ++c)
            EXPECT_EQ(grid->ExactCellValue(grid->Field(c), c, r), TCellValue(written[c - 2]))
                << c << "," << r;
    }
    std::vector<TCellValue> values;
    for (int r = 1; r <= 4; ++r)
        for (int c = 2; c < 7; ++c)
            values.push_back(grid->GetCellValue(c, r));
    // Ordinary reads in metric equal those taken before the round trip.
    EXPECT_EQ(values, metricValues);
    EXPECT_TRUE(grid->messages.empty());
}

TEST_F(LayerTable, ThicknessInMetresAndBack)
{
    grid->SetCellValue(2, 2, 125.0);
    // Units value 0 shows metres: 125 mm shows as 0.125, while the value still reads in
    // millimetres.
    grid->SetUnitsValue(2, 0);
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("m"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("0.125"));
    EXPECT_EQ(grid->GetCellValue(2, 2), TCellValue(125.0));
    grid->SetUnitsValue(2, 2);
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("125.0"));
    EXPECT_EQ(grid->GetCellValue(2, 2), TCellValue(125.0));
}

TEST_F(LayerTable, SetUpErrorsNameTheFieldAndChangeNothing)
{
    const std::vector<Texts> before = allTexts();
    // Six set-up calls are refused, each adding one message: column 1 is text, 99 and 9 are past
    // the fields, kind 60 is refused, column 1 has no units value to set, and column 2 holds a
    // cell that is not a number.
    grid->SetFieldUnits(1, utLengthSec, 2, 2, ft_Fixed, 1.0, 0.0);
    grid->SetFieldUnits(99, utLengthSec, 2, 2, ft_Fixed, 1.0, 0.0);
    grid->SetFieldUnits(2, static_cast<TUnitsType>(60), 0, 0, ft_Fixed, 1.0, 0.0);
    grid->SetFieldEnabled(9, false);
    grid->SetUnitsValue(1, 0);
    // A thickness that is no number stops a change of units before anything changed.
    grid->SetCellText(2, 2, QStringLiteral("abc"));
    // The cell holding abc stops the change to inches before anything changes.
    grid->SetUnitsValue(2, 3);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Error setting units, field def 1", false},
        {"Error setting units, field def 99", false},
        {"Error setting units, field def 2", false},
        {"Error setting enabled field def 9", false},
        {"Error setting units value, field def 1", false},
        {"Error setting units value, field def 2", false},
    };
    EXPECT_EQ(grid->messages, expected);
    const auto &thickness = dynamic_cast<const TNumField &>(grid->Field(2));
    EXPECT_EQ(thickness.UnitsType(), utLengthSec);
    EXPECT_EQ(thickness.UnitsValue(), 2);
    EXPECT_EQ(thickness.Factor(), 1.0);
    EXPECT_EQ(thickness.Format(), "%0.1f");
    std::vector<Texts> after = allTexts();
    // The test itself retyped row 2 of column 2, so only that cell is excused from the comparison.
    after[2][2] = before[2][2];
    EXPECT_EQ(after, before);

    // An index outside the fields is the caller's error.
    EXPECT_THROW(grid->GetRangeLo(99), EListError);
    EXPECT_THROW(grid->GetRangeHi(-1), EListError);
    EXPECT_THROW(grid->GetUnitsType(7), EListError);
    EXPECT_THROW(grid->GetUnitsValue(7), EListError);
    EXPECT_THROW(grid->SetUnitsValue(7, 0), EListError);
    EXPECT_EQ(grid->GetRangeLo(1), 0);
}

TEST_F(LayerTable, ValuesThatAreNotFiniteNeverBecomeNumberText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinity leave the cell empty, the item-number column included; a finite 2.5 there
    // shows as written.
    grid->SetCellValue(2, 1, nan);
    grid->SetCellValue(3, 1, -inf);
    grid->SetCellValue(0, 1, nan);
    grid->SetCellValue(0, 2, 2.5);
    EXPECT_EQ(grid->CellText(2, 1), QString());
    EXPECT_EQ(grid->CellText(3, 1), QString());
    EXPECT_EQ(grid->CellText(0, 1), QString());
    EXPECT_EQ(grid->CellText(0, 2), QStringLiteral("2.5"));
    // Empty numeric cells read as 0, also through a change of units.
    grid->SetUnitsValue(2, 3);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("0.00"));
}

TEST_F(LayerTable, RowMovesAndRefreshesKeepExactValues)
{
    // Row 2 now holds 0.3 mm, which shows as 0.01 in inches.
    grid->SetCellValue(2, 2, 0.3);
    grid->SetUnitsValue(2, 3);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("4.13"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("0.01"));
    // Rows 1 and 2 trade places; removing row 3 then drops Mineral wool, so Plasterboard moves up
    // to row 3.
    grid->MoveRow(1, 2);
    grid->RefreshField(2);
    grid->RefreshField(2);
    grid->RemoveRow(3); // Mineral wool
    grid->SetUnitsValue(2, 2);
    // Back in millimetres the moved cell shows its exact 0.3, not 0.01 × 25.4; the exact values
    // went with their rows and survived both refreshes.
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("0.3"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("105.0"));
    EXPECT_EQ(grid->CellText(2, 3), QStringLiteral("12.5"));
    EXPECT_EQ(grid->CellText(1, 3), QStringLiteral("Plasterboard"));
}

TEST_F(LayerTable, RetypedCellIsConvertedFromItsText)
{
    grid->SetCellValue(2, 2, 105.0);
    grid->SetUnitsValue(2, 3);
    ASSERT_EQ(grid->CellText(2, 1), QStringLiteral("4.13"));
    show();
    grid->SetCurRow(1);
    // The user types the same figures the cell showed: the value is now 4.13 inches.
    QTest::keyClicks(grid, QStringLiteral("4.13"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("4.13"));
    grid->SetUnitsValue(2, 2);
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("104.9"));
    EXPECT_EQ(grid->CellText(2, 2), QStringLiteral("105.0"));
}

TEST_F(LayerTable, ConversionThatCannotBeReadBackIsRefused)
{
    const std::vector<Texts> before = allTexts();
    // NaN, infinite and zero factors are each refused with one message, leaving the texts and the
    // 105 mm reading unchanged.
    for (const double factor :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.0}) {
        grid->messages.clear();
        grid->SetFieldUnits(2, utNone, 0, 0, ft_Fixed, factor, 0.0);
        EXPECT_EQ(grid->messages, (std::vector<std::pair<std::string, bool>>{
                                      {"Error setting units, field def 2", false}}))
            << factor;
        EXPECT_EQ(allTexts(), before) << factor;
        EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(105.0)) << factor;
    }
    grid->messages.clear();
    // A NaN offset is refused the same way.
    grid->SetFieldUnits(2, utNone, 0, 0, ft_Fixed, 1.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(grid->messages.size(), 1u);
    EXPECT_EQ(allTexts(), before);
}

TEST_F(LayerTable, DisablingTheEditedFieldClosesTheEditorKeepingItsText)
{
    show();
    grid->SetCurRow(1);
    QTest::keyClicks(grid, QStringLiteral("50"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    // Disabling the field being edited closes the editor and commits the typed 50.
    grid->SetFieldEnabled(2, false);
    EXPECT_FALSE(grid->InplaceEditor()->isVisible());
    EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(50.0));
}

TEST_F(LayerTable, UnitsChangeUnderAnOpenEditorKeepsTheTypedValue)
{
    show();
    grid->SetCurRow(1);
    QTest::keyClicks(grid, QStringLiteral("50"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    // The editor converts its typed 50 mm to 0.050 m and its 10000 mm bound to 10 m; on Return the
    // cell still holds 50 mm.
    grid->SetUnitsValue(2, 0);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("0.050"));
    EXPECT_EQ(grid->InplaceEditor()->RangeHi(), 10);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(50.0));
}

TEST_F(LayerTable, NewDefinitionsReachTheOpenEditor)
{
    show();
    grid->SetCurRow(1);
    QTest::keyClicks(grid, QStringLiteral("50"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    std::vector<std::string> defs = LayerDefs;
    defs[2] = "L; %0.2f; ; NPE; 0; 5";
    grid->SetFieldDefList(defs);
    // The grid starts again from its first data cell, whose field now rules the editor.
    const int col = grid->CurCol();
    EXPECT_EQ(grid->EditFormat(), grid->Field(col).Format());
    if (grid->InplaceEditor()->isVisible()) {
        EXPECT_EQ(grid->InplaceEditor()->FormatStr().toStdString(), grid->Field(col).Format());
    }
    // Back on the thickness, the editor takes its new format and limits.
    grid->SetCurCol(2);
    QTest::keyClicks(grid, QStringLiteral("7"));
    ASSERT_TRUE(grid->InplaceEditor()->isVisible());
    // Setting the same definitions again, with the editor open on the thickness, must leave that
    // column's new format and bound in force.
    grid->SetFieldDefList(defs);
    grid->SetCurCol(2);
    EXPECT_EQ(grid->EditRangeHi(), 5);
    EXPECT_EQ(grid->EditFormat(), "%0.2f");
    QTest::keyClicks(grid, QStringLiteral("2"));
    ASSERT_TRUE(grid->InplaceEditor()->isVisible());
    EXPECT_EQ(grid->InplaceEditor()->RangeHi(), 5);
    defs[2] = "L; %0.3f; ; NPE; 0; 3";
    // Replacing only the thickness definition updates the open editor in place.
    grid->ReplaceFieldDef(2, defs[2]);
    ASSERT_TRUE(grid->InplaceEditor()->isVisible());
    EXPECT_EQ(grid->InplaceEditor()->RangeHi(), 3);
    EXPECT_EQ(grid->InplaceEditor()->FormatStr(), QStringLiteral("%0.3f"));
}

TEST_F(LayerTable, HeadingClickUnderAnOpenEditorKeepsTheTypedValue)
{
    // The handler switches the clicked field to units value 0 and shows the column in it.
    grid->SetUnitsClickHandler([](QObject *g, int index, int, int, TField &field) {
        dynamic_cast<TNumField &>(field).SetUnitsValue(0);
        dynamic_cast<TxEditGrid *>(g)->ApplyFieldUnits(index, field);
    });
    show();
    grid->SetCurRow(1);
    QTest::keyClicks(grid, QStringLiteral("50"));
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
    // Clicking the thickness heading while the editor holds 50 runs the handler; Return, if the
    // editor stayed open, commits 50 mm, shown as 0.050 m.
    click(2, 0);
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("m"));
    if (grid->InplaceEditor()->isVisible())
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(50.0));
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("0.050"));
}

TEST_F(LayerTable, ErrorAfterAUnitsClickKeepsTheFieldInTheUnitsItsCellsShow)
{
    // A units-click procedure passes an error on after it has shown the column in the new unit,
    // as PickFieldUnits does when an error escapes while its picker is shown; or before.
    for (const bool applied : {true, false}) {
        // Resets the thickness to millimetres after the first pass changed it.
        grid->SetUnitsValue(2, 2);
        grid->SetUnitsClickHandler([applied](QObject *g, int index, int, int, TField &field) {
            dynamic_cast<TNumField &>(field).SetUnitsValue(0);
            if (applied)
                dynamic_cast<TxEditGrid *>(g)->ApplyFieldUnits(index, field);
            throw std::runtime_error("lost window");
        });
        const QPoint heading = grid->CellBounds(2, 0).center();
        // The handler's exception comes out of MouseDown.
        EXPECT_THROW(grid->MouseDown(Qt::LeftButton, {}, false, heading.x(), heading.y()),
                     std::runtime_error);
        // The field keeps units value 0 only when the column was shown in it before the error;
        // otherwise it stays in millimetres, so the heading always matches the field.
        EXPECT_EQ(grid->CellText(2, 0), applied ? QStringLiteral("m") : QStringLiteral("mm"));
        EXPECT_EQ(grid->GetUnitsValue(2), applied ? 0 : 2) << applied;
        // Either way the values read the same, and the exact 12.5 of row 4 is kept.
        EXPECT_EQ(grid->GetCellValue(2, 1), TCellValue(105.0)) << applied;
        EXPECT_EQ(grid->ExactCellValue(grid->Field(2), 2, 4), TCellValue(12.5)) << applied;
    }
}

} // namespace
