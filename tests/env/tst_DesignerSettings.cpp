/*
 * Checks that designer settings survive a round trip through a settings store under the shared
 * key, using an INI file in a temporary folder. Each test either writes the file with
 * WriteDesignerSettings or writes raw bytes itself, then reads it back with ReadDesignerSettings.
 * That reader takes the current settings as the fallback for every value that is missing or
 * unreadable, plus a screen width that bounds the column widths it accepts. The fixture owns the
 * temporary folder, so every test starts without a file.
 */
#include "DesignerSettings.h"

#include "TxAppPaths.h"
#include "TxSettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

// Screen width handed to the reader. The width cases below show that stored widths are accepted up
// to four times this, 7680.
constexpr int ScreenWidth = 1920;

class DesignerSettings : public ::testing::Test
{
protected:
    // Path of the settings file inside the fixture's folder. Nothing exists there until a test
    // writes it.
    std::string fileName() const { return m_dir.filePath("registry.ini").toStdString(); }
    // Raw file content for byte-exact checks. A file that cannot be opened, such as one not yet
    // written, gives an empty string.
    std::string bytes() const
    {
        QFile file(QString::fromStdString(fileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir m_dir;
};

TEST_F(DesignerSettings, FirstRunGivesTheDesignValues)
{
    // There is no file yet, so every value comes from the default-constructed fallback.
    const TSettingsStore store(SharedSettingsKey, fileName());
    const TDesignerSettings read = ReadDesignerSettings(store, TDesignerSettings{}, ScreenWidth);
    EXPECT_EQ(read, TDesignerSettings{});
    // These spot checks pin the design values, so a changed default fails here and not only in the
    // comparison above.
    EXPECT_EQ(read.ThicknessUnits, 2);
    EXPECT_EQ(read.ColWidths, (std::array<int, 7>{32, 153, 47, 54, 53, 53, 45}));
    EXPECT_EQ(read.ColUnits, (std::array<int, 7>{0, 0, 2, 0, 1, 0, 0}));
}

TEST_F(DesignerSettings, WrittenUnderTheSharedKeyInOrderAndReadBack)
{
    TDesignerSettings settings;
    settings.LastLayer = -1; // kept as it is; the designer brings it back to 0
    settings.ThicknessUnits = 4;
    settings.UoUnits = 1;
    settings.ColWidths[1] = 200;
    settings.ColUnits[4] = 3;
    {
        // The store lives in its own scope, and the byte check after it relies on the file being
        // complete once the store is gone.
        TSettingsStore store(SharedSettingsKey, fileName());
        WriteDesignerSettings(store, settings);
    }
    // Pins the exact layout. There is one section named by the shared key, with keys in field
    // order. Each column's width is followed by its units, lines end in CRLF, and a blank line
    // closes the section. LoUnits=2 and CpUnits=0 are untouched defaults that are written all the
    // same.
    EXPECT_EQ(bytes(),
              "[Software\\Quorvane\\Common\\CompositeEd]\r\n"
              "LastLayer=-1\r\nThicknessUnits=4\r\nLoUnits=2\r\nUoUnits=1\r\nCpUnits=0\r\n"
              "Col0=32\r\nColUnits0=0\r\nCol1=200\r\nColUnits1=0\r\nCol2=47\r\nColUnits2=2\r\n"
              "Col3=54\r\nColUnits3=0\r\nCol4=53\r\nColUnits4=3\r\nCol5=53\r\nColUnits5=0\r\n"
              "Col6=45\r\nColUnits6=0\r\n\r\n");
    // A fresh store reads the file again, so equality shows that every written value, including
    // LastLayer -1, comes back unchanged.
    const TSettingsStore store(SharedSettingsKey, fileName());
    EXPECT_EQ(ReadDesignerSettings(store, TDesignerSettings{}, ScreenWidth), settings);
}

TEST_F(DesignerSettings, ValuesThatAreNoNumbersKeepTheCurrentOnes)
{
    QFile file(QString::fromStdString(fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "inch" is not a number and Col2 is empty, while LoUnits and ColUnits2 are valid.
    file.write("[Software\\Quorvane\\Common\\CompositeEd]\r\nThicknessUnits=inch\r\nLoUnits=3\r\n"
               "Col2=\r\nColUnits2=1\r\n");
    file.close();
    TDesignerSettings current;
    current.ThicknessUnits = 1;
    const TSettingsStore store(SharedSettingsKey, fileName());
    const TDesignerSettings read = ReadDesignerSettings(store, current, ScreenWidth);
    // Each key is judged on its own. ThicknessUnits falls back to the current 1, not the default
    // 2. The empty Col2 keeps 47, yet ColUnits2 in the same column is read as 1.
    EXPECT_EQ(read.ThicknessUnits, 1);
    EXPECT_EQ(read.LoUnits, 3);
    EXPECT_EQ(read.ColWidths[2], 47);
    EXPECT_EQ(read.ColUnits[2], 1);
}

// One stored Col1 text and the width expected after reading it.
struct WidthCase
{
    const char *name;
    const char *stored; // the value of "Col1"
    int read;           // the width the designer gets
};

// Lets gtest show a case by its name field in test names and failure messages.
void PrintTo(const WidthCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoredColumnWidth : public DesignerSettings, public ::testing::WithParamInterface<WidthCase>
{
};

// A width nobody can drag to (a hand-edited or damaged store) must not reach the grid: a negative
// one hides the columns after it, and it would be saved back at every close.
TEST_P(StoredColumnWidth, OnlyWidthsFromZeroToAFewScreenWidthsAreTaken)
{
    QFile file(QString::fromStdString(fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("[Software\\Quorvane\\Common\\CompositeEd]\r\nCol1=") + GetParam().stored
               + "\r\nCol2=60\r\n");
    file.close();
    TDesignerSettings current;
    // A fallback of 170 differs from the default 153, so a rejected stored width shows up as
    // exactly 170.
    current.ColWidths[1] = 170;
    const TSettingsStore store(SharedSettingsKey, fileName());
    const TDesignerSettings read = ReadDesignerSettings(store, current, ScreenWidth);
    EXPECT_EQ(read.ColWidths[1], GetParam().read);
    EXPECT_EQ(read.ColWidths[2], 60) << "the other columns are read as stored";
}

// The boundaries: 0 and 7680 (4 × 1920) are taken, while -1 and 7681 just outside them fall back
// to the current 170. The int extremes fall back as well.
INSTANTIATE_TEST_SUITE_P(
    Widths, StoredColumnWidth,
    ::testing::Values(WidthCase{"Negative", "-100", 170}, WidthCase{"MinusOne", "-1", 170},
                      WidthCase{"Zero", "0", 0}, WidthCase{"Ordinary", "250", 250},
                      WidthCase{"FourScreens", "7680", 7680},
                      WidthCase{"JustOverFourScreens", "7681", 170},
                      WidthCase{"Huge", "2147483647", 170},
                      WidthCase{"MostNegative", "-2147483648", 170}),
    [](const ::testing::TestParamInfo<WidthCase> &info) { return std::string(info.param.name); });

} // namespace
