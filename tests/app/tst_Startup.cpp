/*
 * Checks the start-up code: RunUnitInitialisation runs its four steps in a fixed order and lets
 * the first exception end the run. ForceNumberFormats leaves both the C library and Qt writing and
 * reading a decimal point under a comma locale. The program's own steps fill the company record
 * and the folders. CreateLongLivedWindows makes the main window, the picker and the editor hidden,
 * with the global pointers set while the returned object lives and null once it is gone.
 */
#include "Startup.h"

#include "Main.h"
#include "QuilletEditor.h"
#include "TxIniSelect.h"
#include "TxQuillet.h"
#include "TxSettingsStore.h"
#include "TxVerInfo.h"

#include "TestSupport.h"
#include "TxAppPaths.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct FailureCase
{
    const char *name;
    // The step that throws is found by matching this against the index each step is built with.
    // The ran list holds the names expected to have run, with the failing one last.
    int failingStep; // -1: none fails
    std::vector<std::string> ran;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

const FailureCase failureCases[] = {
    {"AllRunInOrder", -1, {"numbers", "merge", "company", "folders"}},
    {"NumberFormatsFailing", 0, {"numbers"}},
    {"MergeFailingStopsCompanyAndFolders", 1, {"numbers", "merge"}},
    {"CompanyFailingStopsFolders", 2, {"numbers", "merge", "company"}},
    {"FoldersFailing", 3, {"numbers", "merge", "company", "folders"}},
};

class UnitInitialisation : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(UnitInitialisation, RunsInFixedOrderAndStopsAtAnError)
{
    std::vector<std::string> ran;
    // Each step records its name before it may throw, so a failing step still appears in the list
    // and nothing after it does.
    auto step = [&](const char *name, int index) {
        return [&ran, name, index, failing = GetParam().failingStep] {
            ran.push_back(name);
            if (index == failing)
                throw std::runtime_error(std::string(name) + " failed");
        };
    };
    TStartupSteps steps;
    // Assigned out of order on purpose: the order is the runner's, not the caller's.
    steps.workOutFolders = step("folders", 3);
    steps.readCompanyInfo = step("company", 2);
    steps.mergeInstallData = step("merge", 1);
    steps.forceNumberFormats = step("numbers", 0);

    if (GetParam().failingStep < 0) {
        RunUnitInitialisation(steps);
    } else {
        try {
            RunUnitInitialisation(steps);
            FAIL() << "no exception";
        } catch (const std::runtime_error &e) {
            // The failing step is the last one run, so the message it threw can be rebuilt from
            // the expected list.
            EXPECT_EQ(std::string(e.what()), GetParam().ran.back() + " failed");
        }
    }
    EXPECT_EQ(ran, GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(Steps, UnitInitialisation, ::testing::ValuesIn(failureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Prints 0.5 through the C library, so the result shows its current decimal separator: "0,5" under
// a German numeric locale, "0.5" once the point is forced.
std::string formatHalf()
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    return text;
}

TEST(NumberFormats, PointUnderCommaLocale)
{
    TestSupport::ScopedLocale german("de_DE.UTF-8");
    // Without the German locale on the machine the test stops here rather than checking nothing.
    ASSERT_TRUE(german.available());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // What the application object's construction leaves behind under this locale.
    ASSERT_EQ(formatHalf(), "0,5");
    ASSERT_EQ(QLocale().toString(0.5), "0,5");

    ForceNumberFormats();

    EXPECT_EQ(formatHalf(), "0.5");
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.5);
    EXPECT_EQ(std::localeconv()->decimal_point, std::string("."));
    EXPECT_EQ(QLocale().toString(0.5), "0.5");
    // No group separators either: a German default would give 1.234.567,0.
    EXPECT_EQ(QLocale().toString(1234567.0, 'f', 1), "1234567.0");
    bool ok = false;
    EXPECT_EQ(QLocale().toDouble("0.5", &ok), 0.5);
    EXPECT_TRUE(ok);
}

TEST(ProgramSteps, PrepareCompanyRecordAndFolders)
{
    RunUnitInitialisation(ProgramStartupSteps());

    EXPECT_EQ(formatHalf(), "0.5");
    EXPECT_EQ(CompanyInfo().logo, "/usr/local/share/Quorvane/ReportLogo.gif");
    const std::string home = TestSupport::homeFolder().toStdString();
    EXPECT_EQ(DocumentsFolder(), home + "/Documents/");
    EXPECT_EQ(ProgramName(), "tst_Startup");
    EXPECT_EQ(UserDataFolder(), home + "/Documents/Quorvane/tst_Startup/");
    EXPECT_TRUE(std::filesystem::is_directory(UserDataFolder()));
    EXPECT_EQ(SharedDataFolder(), MakerFolder() + "Common Files/");
}

TEST(LongLivedWindows, AreCreatedHiddenWithTheEditorHoldingTheCommandLineFile)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("composition.dat").toStdString();
    {
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Wall A]\nLayer1=Brick\n");
    }
    // With no settings file beforehand, the only placement the picker can read is the one written
    // just below.
    QFile::remove(QString::fromStdString(SettingsFileName()));
    {
        // The picker restores its placement when it is created.
        TSettingsStore store(ProgramSettingsKey());
        store.WriteInt("SelectSectionForm", "Left", 111);
        store.WriteInt("SelectSectionForm", "Top", 122);
    }
    {
        // The windows live only in this block. After it the global pointers are expected to be
        // null again.
        const TLongLivedWindows windows = CreateLongLivedWindows(ProgramFileName(), file);
        ASSERT_NE(MainForm, nullptr);
        ASSERT_NE(SelectSectionForm, nullptr);
        ASSERT_NE(QuilletForm, nullptr);
        EXPECT_EQ(MainForm, windows.mainForm.get());
        EXPECT_EQ(SelectSectionForm, windows.selectSectionForm.get());
        EXPECT_EQ(QuilletForm, windows.quilletForm.get());
        EXPECT_EQ(MainForm->windowTitle(), "Strativo 1.0.1.0");
        EXPECT_EQ(QuilletForm->FileName(), file);
        EXPECT_EQ(QuilletForm->Editor()->Bytes(), "[Wall A]\nLayer1=Brick\n");
        EXPECT_EQ(QuilletForm->windowTitle().toStdString(), file);
        EXPECT_EQ(SelectSectionForm->pos(), QPoint(111, 122));
        // Only the main window is ever shown by the start-up.
        EXPECT_FALSE(MainForm->isVisible());
        EXPECT_FALSE(SelectSectionForm->isVisible());
        EXPECT_FALSE(QuilletForm->isVisible());
    }
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(SelectSectionForm, nullptr);
    EXPECT_EQ(QuilletForm, nullptr);
    QFile::remove(QString::fromStdString(SettingsFileName()));
}

TEST(LongLivedWindows, WithoutCommandLineFileTheEditorHoldsNone)
{
    // With an empty file name the editor holds no file, and its title falls back to the program's
    // title with its version.
    const TLongLivedWindows windows = CreateLongLivedWindows(ProgramFileName(), std::string());
    EXPECT_EQ(QuilletForm->FileName(), "");
    EXPECT_EQ(QuilletForm->Editor()->Bytes(), "");
    EXPECT_EQ(QuilletForm->windowTitle(), "Strativo 1.0.1.0");
}

} // namespace
