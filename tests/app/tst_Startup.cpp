#include "Startup.h"

#include "TestSupport.h"
#include "TxAppPaths.h"

#include <QLocale>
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
            EXPECT_EQ(std::string(e.what()), GetParam().ran.back() + " failed");
        }
    }
    EXPECT_EQ(ran, GetParam().ran);
}

INSTANTIATE_TEST_SUITE_P(Steps, UnitInitialisation, ::testing::ValuesIn(failureCases),
                         [](const auto &info) { return std::string(info.param.name); });

std::string formatHalf()
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    return text;
}

TEST(NumberFormats, PointUnderCommaLocale)
{
    TestSupport::ScopedLocale german("de_DE.UTF-8");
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

} // namespace
