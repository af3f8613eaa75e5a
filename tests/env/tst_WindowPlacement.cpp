/*
 * Tests window placement. ClampToScreen pulls a stored top-left corner back onto the screen: a
 * negative coordinate becomes 0, and one within the last 100 pixels of an edge or beyond moves to
 * 200 from that edge. WritePlacementRecord stores Left, Top, Width, Height, Visible and WinState
 * under a form's section of a TSettingsStore, and ReadPlacementRecord reads them back. Missing or
 * unreadable values fall back to the window's current ones, and two switches decide whether size
 * and visibility are read at all.
 */
#include "WindowPlacement.h"

#include "TxSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// --- ClampToScreen ------------------------------------------------------------------------------

struct ClampCase
{
    const char *name;
    TScreenPoint stored;
    TScreenPoint restored;
};

void PrintTo(const ClampCase &c, std::ostream *os)
{
    *os << c.name;
}

// On a 1024 x 768 screen.
const ClampCase clampCases[] = {
    {"InsideStays", {300, 200}, {300, 200}},
    {"NegativeLeftBecomesZero", {-50, 200}, {0, 200}},
    {"NegativeTopBecomesZero", {300, -1}, {300, 0}},
    {"BothNegative", {-5000, -5000}, {0, 0}},
    {"ZeroStays", {0, 0}, {0, 0}},
    {"LeftExactlyHundredFromEdgeStays", {924, 200}, {924, 200}},
    {"LeftOneInsideLastHundredMovesTo200FromEdge", {925, 200}, {824, 200}},
    {"LeftFiftyFromEdgeMovesTo200FromEdge", {974, 200}, {824, 200}},
    {"LeftBeyondScreenMovesTo200FromEdge", {5000, 200}, {824, 200}},
    {"TopExactlyHundredFromEdgeStays", {300, 668}, {300, 668}},
    {"TopFiftyFromEdgeMovesTo200FromEdge", {300, 718}, {300, 568}},
    {"BothFarOff", {99999, 99999}, {824, 568}},
};

class ClampToScreenTable : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampToScreenTable, KeepsTheCornerOnTheScreen)
{
    const ClampCase &c = GetParam();
    EXPECT_EQ(ClampToScreen(c.stored, 1024, 768), c.restored);
}

INSTANTIATE_TEST_SUITE_P(Screen1024x768, ClampToScreenTable, ::testing::ValuesIn(clampCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ClampToScreen, ScreenSmallerThan200PutsTheWindowOffTheNearEdgeAsSpecified)
{
    // The rule is applied as it stands even on a tiny screen: 150 - 200 = -50.
    EXPECT_EQ(ClampToScreen({120, 10}, 150, 150), (TScreenPoint{-50, 10}));
}

// --- the record in the settings store
// -------------------------------------------------------------

class PlacementRecord : public ::testing::Test
{
protected:
    // The file lies directly in the temporary folder; the store must create it on the first save.
    std::string fileName() const { return m_dir.filePath("registry.ini").toStdString(); }
    static constexpr const char *Key = "Software\\Quorvane\\strativo";

    QTemporaryDir m_dir;
    // The window's own placement: left 332, top 185, width 247, height 316, visible, normal state.
    const TPlacementRecord m_current{332, 185, 247, 316, true, wsNormal};
};

TEST_F(PlacementRecord, MissingRecordGivesTheCurrentValuesAndInvisible)
{
    const TSettingsStore store(Key, fileName());
    const TPlacementRecord r
        = ReadPlacementRecord(store, "SelectSectionForm", m_current, true, true, 1024, 768);
    // Position and size come from the current window, but visibility becomes false though the
    // window is visible.
    EXPECT_EQ(r, (TPlacementRecord{332, 185, 247, 316, false, wsNormal}));
}

TEST_F(PlacementRecord, WrittenRecordReadsBackInTheStoredTypesAndOrder)
{
    {
        TSettingsStore store(Key, fileName());
        WritePlacementRecord(store, "QuilletForm", {10, 20, 503, 334, true, wsMaximized});
    }
    QFile file(QString::fromStdString(fileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Keys are written in a fixed order with CRLF endings and a blank line after the section, and
    // wsMaximized is stored as 2.
    EXPECT_EQ(file.readAll().toStdString(),
              "[Software\\Quorvane\\strativo\\QuilletForm]\r\nLeft=10\r\nTop=20\r\nWidth=503\r\n"
              "Height=334\r\nVisible=1\r\nWinState=2\r\n\r\n");

    const TSettingsStore store(Key, fileName());
    EXPECT_EQ(ReadPlacementRecord(store, "QuilletForm", m_current, true, true, 1024, 768),
              (TPlacementRecord{10, 20, 503, 334, true, wsMaximized}));
}

TEST_F(PlacementRecord, SwitchesLeaveSizeAndVisibilityAlone)
{
    {
        TSettingsStore store(Key, fileName());
        WritePlacementRecord(store, "QuilletForm", {10, 20, 600, 400, false, wsNormal});
    }
    const TSettingsStore store(Key, fileName());
    const TPlacementRecord r
        = ReadPlacementRecord(store, "QuilletForm", m_current, false, false, 1024, 768);
    // Position read, size and visibility kept as the window has them.
    EXPECT_EQ(r, (TPlacementRecord{10, 20, 247, 316, true, wsNormal}));
}

TEST_F(PlacementRecord, StoredCornerIsClampedAndBadValuesGiveDefaults)
{
    QDir().mkpath(m_dir.path());
    QFile file(QString::fromStdString(fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each value is out of range or not a plain decimal number, chosen to test one fallback or
    // clamp rule apiece.
    file.write("[Software\\Quorvane\\strativo\\CompositeEdForm]\r\nLeft=-50\r\nTop=974\r\n"
               "Width=wide\r\nHeight=0x20\r\nVisible=maybe\r\nWinState=7\r\n");
    file.close();
    const TSettingsStore store(Key, fileName());
    const TPlacementRecord r
        = ReadPlacementRecord(store, "CompositeEdForm", m_current, true, true, 1024, 768);
    // Top 974 lies beyond 768 - 100; a width that is no number and a state outside 0..2 keep
    // the window's own; hexadecimal is a number to the INI reader.
    EXPECT_EQ(r, (TPlacementRecord{0, 568, 247, 32, false, wsNormal}));
}

} // namespace
