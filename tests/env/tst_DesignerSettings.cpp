#include "DesignerSettings.h"

#include "TxAppPaths.h"
#include "TxSettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

class DesignerSettings : public ::testing::Test
{
protected:
    std::string fileName() const { return m_dir.filePath("registry.ini").toStdString(); }
    std::string bytes() const
    {
        QFile file(QString::fromStdString(fileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    QTemporaryDir m_dir;
};

TEST_F(DesignerSettings, FirstRunGivesTheDesignValues)
{
    const TSettingsStore store(SharedSettingsKey, fileName());
    const TDesignerSettings read = ReadDesignerSettings(store, TDesignerSettings{});
    EXPECT_EQ(read, TDesignerSettings{});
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
        TSettingsStore store(SharedSettingsKey, fileName());
        WriteDesignerSettings(store, settings);
    }
    EXPECT_EQ(bytes(),
              "[Software\\Quorvane\\Common\\CompositeEd]\r\n"
              "LastLayer=-1\r\nThicknessUnits=4\r\nLoUnits=2\r\nUoUnits=1\r\nCpUnits=0\r\n"
              "Col0=32\r\nColUnits0=0\r\nCol1=200\r\nColUnits1=0\r\nCol2=47\r\nColUnits2=2\r\n"
              "Col3=54\r\nColUnits3=0\r\nCol4=53\r\nColUnits4=3\r\nCol5=53\r\nColUnits5=0\r\n"
              "Col6=45\r\nColUnits6=0\r\n\r\n");
    const TSettingsStore store(SharedSettingsKey, fileName());
    EXPECT_EQ(ReadDesignerSettings(store, TDesignerSettings{}), settings);
}

TEST_F(DesignerSettings, ValuesThatAreNoNumbersKeepTheCurrentOnes)
{
    QFile file(QString::fromStdString(fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Software\\Quorvane\\Common\\CompositeEd]\r\nThicknessUnits=inch\r\nLoUnits=3\r\n"
               "Col2=\r\nColUnits2=1\r\n");
    file.close();
    TDesignerSettings current;
    current.ThicknessUnits = 1;
    const TSettingsStore store(SharedSettingsKey, fileName());
    const TDesignerSettings read = ReadDesignerSettings(store, current);
    EXPECT_EQ(read.ThicknessUnits, 1);
    EXPECT_EQ(read.LoUnits, 3);
    EXPECT_EQ(read.ColWidths[2], 47);
    EXPECT_EQ(read.ColUnits[2], 1);
}

} // namespace
