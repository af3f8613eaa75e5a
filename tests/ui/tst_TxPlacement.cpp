/*
 * Checks how a window's placement is saved to the program's settings file and restored from it,
 * using a plain widget named like the section picker. Each test starts with no settings file,
 * writes values with store() or SavePlacement, calls RestorePlacement, and compares position,
 * size, visibility and window state. RestorePlacement's second argument decides whether the stored
 * visibility is applied, and its third decides whether the stored size is. A record is found again
 * by the widget's object name, so a second widget with the same name gets the first one's
 * placement.
 */
#include "TxPlacement.h"

#include "TestSupport.h"
#include "TxAppPaths.h"
#include "TxSettingsStore.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A window named like the section picker, and the program's settings file emptied before and
// after each test.
class Placement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With no file, RestorePlacement has nothing to apply, so the design placement set below
        // must survive.
        QFile::remove(QString::fromStdString(SettingsFileName()));
        // The object name picks the settings section that the placement is read from and written
        // to.
        m_window.setObjectName(QStringLiteral("SelectSectionForm"));
        m_window.move(332, 185);
        m_window.resize(247, 316);
    }
    void TearDown() override { QFile::remove(QString::fromStdString(SettingsFileName())); }

    static void store(const std::string &key, int value)
    {
        TSettingsStore s(ProgramSettingsKey());
        s.WriteInt("SelectSectionForm", key, value);
    }
    static int stored(const std::string &key)
    {
        const TSettingsStore s(ProgramSettingsKey());
        // -12345 is only the fallback passed for a missing key, so a test can tell an absent key
        // from a stored 0.
        return s.ReadInt("SelectSectionForm", key, -12345);
    }
    static QSize screenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

    QWidget m_window;
};

TEST_F(Placement, FirstRunKeepsTheDesignPlacement)
{
    RestorePlacement(m_window, false, true);
    EXPECT_EQ(m_window.pos(), QPoint(332, 185));
    EXPECT_EQ(m_window.size(), QSize(247, 316));
    // Visibility is not restored here (second argument false), so the hidden widget stays hidden.
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_window.windowState(), Qt::WindowNoState);
}

TEST_F(Placement, SavedPlacementComesBackUnderTheProgramsKey)
{
    m_window.move(40, 50);
    m_window.resize(300, 200);
    SavePlacement(m_window);
    // The record lands in a section made of the program's key followed by the window's object
    // name.
    EXPECT_NE(TestSupport::readFile(QString::fromStdString(SettingsFileName()))
                  .find("[Software\\Quorvane\\tst_TxPlacement\\SelectSectionForm]"),
              std::string::npos);
    // A hidden window in its normal state is saved as Visible 0 and WinState 0.
    EXPECT_EQ(stored("Visible"), 0);
    EXPECT_EQ(stored("WinState"), 0);

    QWidget other;
    other.setObjectName(QStringLiteral("SelectSectionForm"));
    // A fresh widget finds the record only through its object name.
    RestorePlacement(other, false, true);
    EXPECT_EQ(other.pos(), QPoint(40, 50));
    EXPECT_EQ(other.size(), QSize(300, 200));
}

TEST_F(Placement, WithoutSizeOnlyThePositionIsRestored)
{
    store("Left", 10);
    store("Top", 11);
    store("Width", 500);
    store("Height", 400);
    RestorePlacement(m_window, false, false);
    EXPECT_EQ(m_window.pos(), QPoint(10, 11));
    EXPECT_EQ(m_window.size(), QSize(247, 316));
}

TEST_F(Placement, CornerOffTheScreenIsPulledBack)
{
    store("Left", -50);
    store("Top", screenSize().height() - 50);
    RestorePlacement(m_window, false, true);
    // The stored corner is pulled back in both directions: Left -50 becomes 0, and Top of screen
    // height minus 50 becomes screen height minus 200.
    EXPECT_EQ(m_window.pos(), QPoint(0, screenSize().height() - 200));

    store("Left", screenSize().width() - 50);
    store("Top", -1);
    RestorePlacement(m_window, false, true);
    // The same holds on the other axes: the right edge gives width minus 200, and a Top of -1
    // gives 0.
    EXPECT_EQ(m_window.pos(), QPoint(screenSize().width() - 200, 0));
}

// The desktop makes no window larger than its screens; a damaged record must not ask for more,
// or showing the window would need a picture of that size.
TEST_F(Placement, SizeLargerThanTheDesktopIsCutToIt)
{
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    store("Width", 100000);
    store("Height", 100000);
    RestorePlacement(m_window, false, true);
    // The stored 100000 x 100000 is cut to the primary screen's virtual size.
    EXPECT_EQ(m_window.size(), desktop);
    store("Width", desktop.width() - 10);
    store("Height", desktop.height() - 20);
    RestorePlacement(m_window, false, true);
    EXPECT_EQ(m_window.size(), desktop - QSize(10, 20)) << "a size the desktop holds is kept";
}

TEST_F(Placement, VisibilityIsRestoredOnlyWhenAsked)
{
    store("Visible", 1);
    // Visible 1 is stored, but with the second argument false the window stays hidden.
    RestorePlacement(m_window, false, true);
    EXPECT_FALSE(m_window.isVisible());
    RestorePlacement(m_window, true, true);
    EXPECT_TRUE(m_window.isVisible());
    store("Visible", 0);
    // With the second argument true, a stored Visible 0 hides the window that the previous call
    // showed.
    RestorePlacement(m_window, true, true);
    EXPECT_FALSE(m_window.isVisible());
}

TEST_F(Placement, MaximisedWindowIsRestoredMaximisedWithItsNormalPlacement)
{
    m_window.move(60, 70);
    m_window.resize(320, 240);
    m_window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    SavePlacement(m_window);
    // The record is taken while the window is maximised; hiding it afterwards leaves the stored
    // values as they are.
    m_window.hide();
    EXPECT_EQ(stored("WinState"), 2);
    EXPECT_EQ(stored("Visible"), 1);
    // The stored size is the normal 320 x 240, not the maximised size.
    EXPECT_EQ(stored("Width"), 320);
    EXPECT_EQ(stored("Height"), 240);

    QWidget other;
    other.setObjectName(QStringLiteral("SelectSectionForm"));
    RestorePlacement(other, false, true);
    EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
    // Within the frame: a window maximised before it was ever shown normally knows its normal
    // corner only without the frame the desktop adds.
    const QPoint frame = m_window.geometry().topLeft() - m_window.pos();
    EXPECT_LE(std::abs(other.pos().x() - 60), std::abs(frame.x()));
    EXPECT_LE(std::abs(other.pos().y() - 70), std::abs(frame.y()));
    EXPECT_EQ(other.size(), QSize(320, 240)) << "the size the window comes back to";
}

} // namespace
