// The installed tree as the README's run command makes it: installed, started, changed by the
// user, installed and started again.

#include "TestSupport.h"
#include "TxIniFiles.h"
#include "TxMergeINI.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::IsEmpty;

namespace {

class Questions : public TSectionConfirmer
{
public:
    explicit Questions(std::vector<std::string> &asked) : m_asked(asked) {}
    TMergeChoice Confirm(const std::string &, const std::vector<std::string> &userLines,
                         const std::vector<std::string> &) override
    {
        m_asked.push_back(userLines.front());
        return TMergeChoice::mcKeepUser;
    }

private:
    std::vector<std::string> &m_asked;
};

std::string runCMake(const QStringList &args)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(STRATIVO_CMAKE_COMMAND, args);
    if (!cmake.waitForFinished(50000))
        return "cmake did not finish";
    if (cmake.exitStatus() != QProcess::NormalExit || cmake.exitCode() != 0)
        return "cmake failed: " + cmake.readAll().toStdString();
    return {};
}

class InstallTree : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefix = m_dir.path() + "/portable";
        m_program = m_prefix.toStdString() + "/Quorvane/Strativo/strativo";
        m_shared = m_prefix.toStdString() + "/Quorvane/Common Files/";
        m_installCopies = m_prefix.toStdString() + "/Quorvane/Strativo/Install/";
    }

    // The install step of the run command.
    void install()
    {
        ASSERT_EQ(runCMake({"--install", STRATIVO_BINARY_DIR, "--prefix", m_prefix}), "");
    }

    // The install step on its own, from another data folder: the shipped data as a later
    // version of the program would bring it.
    void installDataFrom(const QString &dataFolder)
    {
        const QStringList settings{"-DCMAKE_INSTALL_PREFIX=" + m_prefix,
                                   "-DSTRATIVO_INSTALL_DIR=Quorvane/Strativo",
                                   "-DSTRATIVO_DATA_DIR=" + dataFolder};
        ASSERT_EQ(runCMake(settings + QStringList{"-P", STRATIVO_INSTALL_DATA_SCRIPT}), "");
        ASSERT_EQ(runCMake(settings + QStringList{"-P", STRATIVO_WRITE_CONFIG_SCRIPT}), "");
    }

    // The start-up's merge; returns the sections it asked about.
    std::vector<std::string> start()
    {
        std::vector<std::string> asked;
        RunInstallDataMerge(m_program, [&asked] { return std::make_unique<Questions>(asked); });
        return asked;
    }

    bool exists(const std::string &path) const
    {
        return QFileInfo::exists(QString::fromStdString(path));
    }

    QTemporaryDir m_dir;
    QString m_prefix;
    std::string m_program;
    std::string m_shared;
    std::string m_installCopies;
};

TEST_F(InstallTree, RunningTheRunCommandAgainAfterAUserChangeAsksNothing)
{
    install();
    ASSERT_TRUE(exists(m_installCopies + "composition.dat"));
    EXPECT_THAT(start(), IsEmpty());
    ASSERT_TRUE(exists(m_shared + "composition.dat"));
    EXPECT_FALSE(exists(m_installCopies + "composition.dat"));

    // The user changes a shipped composite, as the designer's Write does.
    TIniFile(m_shared + "composition.dat").WriteText("Wall", "Uo", "9.99");
    const std::string changed
        = TestSupport::readFile(QString::fromStdString(m_shared + "composition.dat"));

    install();
    EXPECT_FALSE(exists(m_installCopies + "composition.dat"));
    EXPECT_THAT(start(), IsEmpty());
    EXPECT_EQ(TestSupport::readFile(QString::fromStdString(m_shared + "composition.dat")), changed);
}

TEST_F(InstallTree, ChangedShippedDataIsInstalledAgainAndOfferedOnce)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    TestSupport::writeFile(data.filePath("materials.dat"), "[Brick]\r\nk=0.77\r\n");
    TestSupport::writeFile(data.filePath("composition.dat"), "[Wall]\r\nCount=1\r\n");
    installDataFrom(data.path());
    EXPECT_THAT(start(), IsEmpty());
    TIniFile(m_shared + "materials.dat").WriteText("Brick", "k", "0.8");

    // The same data again: nothing comes back.
    installDataFrom(data.path());
    EXPECT_FALSE(exists(m_installCopies + "materials.dat"));

    // New data: installed, and the changed section is asked about once. (Its time is not the
    // user's file's, which would make the merge take it for the same file.)
    TestSupport::writeFile(data.filePath("materials.dat"), "[Brick]\r\nk=0.75\r\n");
    QFile newer(data.filePath("materials.dat"));
    ASSERT_TRUE(newer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(newer.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0)),
                                  QFileDevice::FileModificationTime));
    newer.close();
    installDataFrom(data.path());
    ASSERT_TRUE(exists(m_installCopies + "materials.dat"));
    EXPECT_THAT(start(), testing::ElementsAre("[Brick]"));
    installDataFrom(data.path());
    EXPECT_THAT(start(), IsEmpty());
    EXPECT_EQ(TIniFile(m_shared + "materials.dat").ReadText("Brick", "k", ""), "0.8");
}

// A portable tree copied elsewhere (a second working copy, a tree moved to another disk) must
// use only its own databases: its start-up merges its own install copies into its own shared
// folder and makes its backups there, and never touches the original tree.
TEST_F(InstallTree, CopiedTreeMergesAndBacksUpOnlyItsOwnData)
{
    install();
    const std::string config = TestSupport::readFile(
        QString::fromStdString(m_prefix.toStdString() + "/Quorvane/Strativo/strativo.ini"));
    EXPECT_EQ(config.find(m_prefix.toStdString()), std::string::npos)
        << "the tree's own folders are written relative to the program:\n"
        << config;

    const QString copyPrefix = m_dir.path() + "/copy";
    QProcess cp;
    cp.start("cp", {"-a", m_prefix, copyPrefix});
    ASSERT_TRUE(cp.waitForFinished(30000));
    ASSERT_EQ(cp.exitCode(), 0) << cp.readAllStandardError().toStdString();
    const std::string copyProgram = copyPrefix.toStdString() + "/Quorvane/Strativo/strativo";
    const std::string copyShared = copyPrefix.toStdString() + "/Quorvane/Common Files/";
    const std::string copyInstall = copyPrefix.toStdString() + "/Quorvane/Strativo/Install/";

    // The copy starts first: it fills its own shared folder, the original's stays empty.
    std::vector<std::string> asked;
    const auto questions = [&asked] { return std::make_unique<Questions>(asked); };
    RunInstallDataMerge(copyProgram, questions);
    EXPECT_TRUE(exists(copyShared + "composition.dat"));
    EXPECT_FALSE(exists(copyInstall + "composition.dat"));
    EXPECT_FALSE(exists(m_shared + "composition.dat"));
    EXPECT_TRUE(exists(m_installCopies + "composition.dat"));

    // Then the original, from its own install copies.
    EXPECT_THAT(start(), IsEmpty());
    ASSERT_TRUE(exists(m_shared + "composition.dat"));
    const std::string original
        = TestSupport::readFile(QString::fromStdString(m_shared + "composition.dat"));

    // New data for the copy, against a change its user made: the copy's merge asks, backs up
    // and writes in the copy only.
    TIniFile(copyShared + "composition.dat").WriteText("Wall", "Uo", "9.99");
    TestSupport::writeFile(QString::fromStdString(copyInstall + "composition.dat"),
                           "[Wall]\r\nUo=1.5\r\n");
    QFile older(QString::fromStdString(copyInstall + "composition.dat"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0)),
                                  QFileDevice::FileModificationTime));
    older.close();
    RunInstallDataMerge(copyProgram, questions);
    EXPECT_THAT(asked, testing::ElementsAre("[Wall]"));
    EXPECT_TRUE(exists(copyShared + "composition.bak"));
    EXPECT_FALSE(exists(m_shared + "composition.bak"));
    EXPECT_EQ(TestSupport::readFile(QString::fromStdString(m_shared + "composition.dat")),
              original);
    EXPECT_FALSE(exists(m_dir.path().toStdString() + "/Quorvane"))
        << "nothing is written beside the trees";
}

// A prefix below folders named by the maker, or holding its name in theirs: the tree's shared
// folder is still its own, next to the program folder, and nothing is written outside the tree.
TEST_F(InstallTree, TreeBelowFoldersNamedLikeTheMakerUsesOnlyItself)
{
    const QString outer = m_dir.path() + "/Quorvane";
    m_prefix = outer + "/quorvane-x/p";
    m_program = m_prefix.toStdString() + "/Quorvane/Strativo/strativo";
    m_shared = m_prefix.toStdString() + "/Quorvane/Common Files/";
    m_installCopies = m_prefix.toStdString() + "/Quorvane/Strativo/Install/";

    install();
    const std::string config = TestSupport::readFile(
        QString::fromStdString(m_prefix.toStdString() + "/Quorvane/Strativo/strativo.ini"));
    EXPECT_EQ(config.find(m_dir.path().toStdString()), std::string::npos)
        << "the tree's own shared folder is written relative to the program:\n"
        << config;
    EXPECT_NE(config.find("materials.dat=../Common Files/,"), std::string::npos) << config;

    EXPECT_THAT(start(), IsEmpty());
    EXPECT_TRUE(exists(m_shared + "materials.dat"));
    EXPECT_TRUE(exists(m_shared + "composition.dat"));
    EXPECT_FALSE(exists(m_installCopies + "composition.dat"));
    EXPECT_THAT(QDir(outer).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                testing::ElementsAre("quorvane-x"));
    EXPECT_THAT(QDir(outer + "/quorvane-x").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                testing::ElementsAre("p"));
}

} // namespace
