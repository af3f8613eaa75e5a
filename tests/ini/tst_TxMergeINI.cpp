/*
 * Tests the splitting of "Data files" values, the file-extension helper and the merging of install
 * copies of INI data files into the user's copies. The MergeTest fixture builds a temporary tree
 * with a user folder, an install folder and a configuration file, and writes files with chosen
 * modification times. Each startUp builds a new TIniFileMerger and runs ReadDataFiles and then
 * MergeDataFiles, so the list is read, and the backups made, before any merge. A ScriptedConfirmer
 * records each question in a shared DialogScript and pops the next answer from it. Tests then
 * check the user file, its .bak backup, whether the install copy was deleted and which sections
 * were asked about; the concurrent cases run a second merger on a thread or as helper processes.
 */
#include "HelperProcess.h"
#include "TempFolderTest.h"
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

#include <deque>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using TestSupport::readFile;

namespace {

// --- Splitting the "Data files" values ----------------------------------------------------

struct SplitCase
{
    // Becomes the suffix of the test name through the naming lambda of the instantiation, so it
    // may hold only letters, digits and underscores.
    const char *name;
    const char *value;
    // The fields SplitDataFileFields is expected to return for value, in order, compared as a
    // whole vector.
    std::vector<std::string> fields;
};

// Found by gtest through argument-dependent lookup, so failure messages show only the case name
// instead of a byte dump of the struct.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.name;
}

class SplitDataFileFieldsTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitDataFileFieldsTest, SplitsAtCommasWithItsBlankRules)
{
    EXPECT_EQ(SplitDataFileFields(GetParam().value), GetParam().fields);
}

// Together the cases pin the blank rules: blanks after a comma or at the start are dropped, blanks
// before a comma are kept, and blanks at the end of the value are dropped. For example, "  /u/ ,
// /i/ ,  x  " gives "/u/ ", "/i/ " and "x". A field left empty only at the end is no field, while
// an empty field between two commas stays as "".
INSTANTIATE_TEST_SUITE_P(
    Values, SplitDataFileFieldsTest,
    testing::Values(SplitCase{"TwoFolders", "/u/,/i/", {"/u/", "/i/"}},
                    SplitCase{"BlanksAfterCommaDroppedBeforeCommaKept",
                              "  /u/ ,  /i/ ,  x  ",
                              {"/u/ ", "/i/ ", "x"}},
                    SplitCase{"ControlCharactersCountAsBlanks", "\t/u/,\t/i/\r\n", {"/u/", "/i/"}},
                    SplitCase{"EmptyLastFieldIsNoField", "/u/,/i/,   ", {"/u/", "/i/"}},
                    SplitCase{"EmptyMiddleFieldStays", "/u/,,/i/", {"/u/", "", "/i/"}},
                    SplitCase{"OneField", " /u/ ", {"/u/"}}, SplitCase{"EmptyValue", "   ", {}},
                    SplitCase{"MoreThanThreeFields", "a,b,c,d", {"a", "b", "c", "d"}}),
    [](const testing::TestParamInfo<SplitCase> &info) { return info.param.name; });

// The dot in the folder "v1.2" is not taken as an extension, so a name without an extension gets
// the new one appended. With "x.y.dat" only the last extension is replaced.
TEST(ChangeFileExtTest, ReplacesOnlyTheFileNamesExtension)
{
    EXPECT_EQ(ChangeFileExt("/a/materials.dat", ".bak"), "/a/materials.bak");
    EXPECT_EQ(ChangeFileExt("/a/x.y.dat", ".bak"), "/a/x.y.bak");
    EXPECT_EQ(ChangeFileExt("/opt/v1.2/strativo", ".ini"), "/opt/v1.2/strativo.ini");
    EXPECT_EQ(ChangeFileExt("strativo.exe", ".ini"), "strativo.ini");
}

// --- Merging on temporary folders ----------------------------------------------------------

// What the scripted dialog was asked, and the answers it gives in turn.
struct DialogScript
{
    // Popped from the front, one per Confirm call. When it is empty, the next question is a test
    // failure.
    std::deque<TMergeChoice> answers;
    std::vector<std::string> captions;
    // Holds "" when the user lines were empty.
    std::vector<std::string> askedSections; // the header line shown
    // Each entry lists the lines shown for one question: the header line, then the key lines,
    // without line ends.
    std::vector<std::vector<std::string>> userLines;
    std::vector<std::vector<std::string>> installLines;
    // Counts calls of the confirmer factory, that is, dialogs made and not questions asked. A
    // value of 0 proves that no question was needed, and tests use it to show that each data file
    // gets its own dialog.
    int dialogsMade = 0;
};

class ScriptedConfirmer : public TSectionConfirmer
{
public:
    explicit ScriptedConfirmer(DialogScript &script) : m_script(script) {}
    // Records the caption and both line lists before answering, so captions, askedSections,
    // userLines and installLines stay index-aligned even when the answers run out. In that case it
    // reports a failure and returns mcKeepUser so that the merge can carry on.
    TMergeChoice Confirm(const std::string &caption, const std::vector<std::string> &userLines,
                         const std::vector<std::string> &installLines) override
    {
        m_script.captions.push_back(caption);
        m_script.askedSections.push_back(userLines.empty() ? "" : userLines.front());
        m_script.userLines.push_back(userLines);
        m_script.installLines.push_back(installLines);
        if (m_script.answers.empty()) {
            ADD_FAILURE() << "unexpected question about " << userLines.front();
            return TMergeChoice::mcKeepUser;
        }
        const TMergeChoice answer = m_script.answers.front();
        m_script.answers.pop_front();
        return answer;
    }

private:
    // A reference into the fixture's script, so the script must outlive the confirmer. In startUp
    // the merger, and with it every confirmer, is destroyed before m_script.
    DialogScript &m_script;
};

class MergeTest : public testing::Test
{
protected:
    // The folder paths end in "/" because the merger joins each listed folder directly with the
    // file name, as the expected paths "/s/composition.dat" show. The configuration file itself is
    // not created here; tests that need it call writeConfig or listOne.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_user = m_dir.path().toStdString() + "/shared/";
        m_install = m_dir.path().toStdString() + "/install/";
        QDir().mkpath(QString::fromStdString(m_user));
        QDir().mkpath(QString::fromStdString(m_install));
        m_config = m_dir.path().toStdString() + "/strativo.ini";
    }

    // Writes a file whose last-write time is the given minute of 2024-05-01 (local time), so
    // that the user's and the install copies never share a time by accident.
    static void writeAt(const std::string &path, const std::string &text, int minute, int msecs = 0)
    {
        // The text is written first and the time is set afterwards, so that the write does not
        // overwrite the chosen time.
        TestSupport::writeFile(QString::fromStdString(path), text);
        setTime(path, minute, msecs);
    }

    // Builds the time from the given minute after ten o'clock plus msecs. For example, minute 7
    // with 1900 msecs gives 10:07:01.9. The file is opened because QFileDevice::setFileTime acts
    // on an open file.
    static void setTime(const std::string &path, int minute, int msecs)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QDateTime time(QDate(2024, 5, 1), QTime(10, minute, 0).addMSecs(msecs));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    // dataFiles is the section body, with one "name=userFolder,installFolder[,third]" line per
    // data file.
    void writeConfig(const std::string &dataFiles)
    {
        TestSupport::writeFile(QString::fromStdString(m_config), "[Data files]\n" + dataFiles);
    }

    // One data file listed, user folder first.
    void listOne(const std::string &name)
    {
        // The trailing comma leaves an empty last field, which by the EmptyLastFieldIsNoField rule
        // is no field, so no third field is set.
        writeConfig(name + "=" + m_user + "," + m_install + ",\n");
    }

    // One start-up: read the list (making the backups) and merge.
    void startUp()
    {
        // A new merger on each call makes every startUp behave like a fresh program start. Only
        // the on-disk files and the shared m_script carry over between calls.
        TIniFileMerger merger(m_config, [this] {
            ++m_script.dialogsMade;
            return std::make_unique<ScriptedConfirmer>(m_script);
        });
        merger.ReadDataFiles();
        merger.MergeDataFiles();
    }

    static bool exists(const std::string &path)
    {
        return QFileInfo::exists(QString::fromStdString(path));
    }

    // Removes the whole tree with the test's files when the fixture is destroyed.
    QTemporaryDir m_dir;
    std::string m_user;
    std::string m_install;
    std::string m_config;
    // Shared by every startUp in one test, so answers and records pile up unless a test clears
    // them.
    DialogScript m_script;
};

TEST_F(MergeTest, ReadDataFilesListsEntriesInKeyOrderAndSkipsEntriesWithoutAnInstallFolder)
{
    // composition.dat shows that a blank before a comma is kept (install folder "/i/ ") and that a
    // third field is read. broken.dat has no install folder and must be skipped with a message.
    // materials.dat shows that a leading blank is dropped.
    writeConfig("composition.dat=/s/, /i/ ,note\n"
                "broken.dat=/s/\n"
                "materials.dat= /s/,/i/\n");
    // The factory returns no confirmer, which is fine here because only ReadDataFiles runs and
    // nothing is merged.
    TIniFileMerger merger(m_config, [] { return std::unique_ptr<TSectionConfirmer>(); });
    testing::internal::CaptureStderr();
    merger.ReadDataFiles();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_THAT(merger.UserPaths(), ElementsAre("/s/composition.dat", "/s/materials.dat"));
    EXPECT_THAT(merger.InstallPaths(), ElementsAre("/i/ composition.dat", "/i/materials.dat"));
    // An entry without a third field gets "", so all three lists keep one element per listed file.
    EXPECT_THAT(merger.ThirdFields(), ElementsAre("note", ""));
    EXPECT_THAT(errors, HasSubstr("broken.dat"));
}

TEST_F(MergeTest, NoConfigurationFileOrNoDataFilesSectionDoesNothing)
{
    const std::string user = m_user + "materials.dat";
    const std::string install = m_install + "materials.dat";
    writeAt(user, "[A]\nk=1\n", 1);
    writeAt(install, "[A]\nk=2\n", 2);

    // The first start finds no configuration file. The second finds the entry under a section
    // other than "Data files". Neither may back up, delete the install copy or change the user
    // file.
    startUp(); // no configuration file at all
    TestSupport::writeFile(QString::fromStdString(m_config),
                           "[Other]\nmaterials.dat=" + m_user + "," + m_install + "\n");
    startUp();

    EXPECT_FALSE(exists(m_user + "materials.bak"));
    EXPECT_TRUE(exists(install));
    EXPECT_EQ(readFile(QString::fromStdString(user)), "[A]\nk=1\n");
    EXPECT_EQ(m_script.dialogsMade, 0);
}

TEST_F(MergeTest, BackupIsMadeByEachMergeAndHoldsTheFileAsItWasBeforeIt)
{
    listOne("materials.dat");
    const std::string user = m_user + "materials.dat";
    const std::string backup = m_user + "materials.bak";
    writeAt(user, "[A]\nk=1\n", 1);

    // Nothing to merge: no backup.
    startUp();
    EXPECT_FALSE(exists(backup));

    // The user edits the file; the next merge backs up the edited version first.
    writeAt(user, "[A]\nk=1\n[B]\nk=5\n", 3);
    writeAt(m_install + "materials.dat", "[C]\nk=3\n", 4);
    startUp();
    EXPECT_EQ(readFile(QString::fromStdString(backup)), "[A]\nk=1\n[B]\nk=5\n");
    EXPECT_THAT(readFile(QString::fromStdString(user)), HasSubstr("[C]"));

    // Later starts with nothing to merge keep the backup of that merge.
    startUp();
    EXPECT_EQ(readFile(QString::fromStdString(backup)), "[A]\nk=1\n[B]\nk=5\n");
}

TEST_F(MergeTest, FailedBackupIsReportedAndTheMergeStillRuns)
{
    listOne("materials.dat");
    writeAt(m_user + "materials.dat", "[A]\nk=1\n", 1);
    writeAt(m_install + "materials.dat", "[B]\nk=2\n", 2);
    // A folder where the backup should go makes the copy fail.
    QDir().mkpath(QString::fromStdString(m_user + "materials.bak"));

    testing::internal::CaptureStderr();
    startUp();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_THAT(errors, HasSubstr("backup"));
    EXPECT_THAT(readFile(QString::fromStdString(m_user + "materials.dat")), HasSubstr("[B]"));
    EXPECT_FALSE(exists(m_install + "materials.dat"));
}

struct TimeCase
{
    const char *name;
    // Milliseconds added to minute 7 of the user file's time.
    int userMsecs;
    int installMsecs;
    // Whether the two times fall into the same 2-second stamp, checked against FileWriteStamp
    // before the merge.
    bool sameStamp;
};

void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.name;
}

class EqualTimesTest : public MergeTest, public testing::WithParamInterface<TimeCase>
{
};

// Times are compared at 2-second resolution: 10:07:00.1 and 10:07:01.9 are one stamp, 10:07:01.9
// and 10:07:02.1 are two.
TEST_P(EqualTimesTest, EqualStampsDeleteTheInstallCopyWithoutMerging)
{
    listOne("materials.dat");
    const std::string user = m_user + "materials.dat";
    const std::string install = m_install + "materials.dat";
    // Both files are at minute 7, and only the milliseconds vary between the cases.
    writeAt(user, "[A]\nk=1\n", 7, GetParam().userMsecs);
    writeAt(install, "[A]\nk=2\n[New]\nx=1\n", 7, GetParam().installMsecs);
    // Confirms that the case data and FileWriteStamp agree, so a wrong merge result cannot be
    // blamed on the times themselves.
    EXPECT_EQ(FileWriteStamp(user) == FileWriteStamp(install), GetParam().sameStamp);
    // With different stamps, [A] differs (k=1 against k=2) and is asked once; [New] is added
    // without a question.
    if (!GetParam().sameStamp)
        m_script.answers = {TMergeChoice::mcKeepUser};

    startUp();

    EXPECT_FALSE(exists(install));
    const std::string merged = readFile(QString::fromStdString(user));
    if (GetParam().sameStamp) {
        EXPECT_EQ(merged, "[A]\nk=1\n");
        EXPECT_THAT(m_script.askedSections, IsEmpty());
    } else {
        EXPECT_THAT(merged, HasSubstr("[New]"));
        EXPECT_THAT(m_script.askedSections, ElementsAre("[A]"));
    }
}

INSTANTIATE_TEST_SUITE_P(Stamps, EqualTimesTest,
                         testing::Values(TimeCase{"SameSecond", 100, 100, true},
                                         TimeCase{"SameTwoSecondSlot", 100, 1900, true},
                                         TimeCase{"NeighbouringSlots", 1900, 2100, false}),
                         [](const testing::TestParamInfo<TimeCase> &info) {
                             return info.param.name;
                         });

TEST_F(MergeTest, InstallCopyAloneIsMovedIntoPlaceKeepingItsTime)
{
    // The user's folder does not exist yet at the first start of a fresh installation.
    m_user = m_dir.path().toStdString() + "/Common Files/";
    listOne("composition.dat");
    const std::string install = m_install + "composition.dat";
    writeAt(install, "; examples\n[Wall]\nCount=0\n", 9);
    // Taken before the merge, to show that the moved file keeps the install copy's time and is not
    // given a new one.
    const std::int64_t stamp = FileWriteStamp(install);

    startUp();

    EXPECT_FALSE(exists(install));
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")),
              "; examples\n[Wall]\nCount=0\n");
    EXPECT_EQ(FileWriteStamp(m_user + "composition.dat"), stamp);
    EXPECT_EQ(m_script.dialogsMade, 0);
}

TEST_F(MergeTest, InstallCopyIsKeptWhenItCannotBeCopiedIntoPlace)
{
    listOne("composition.dat");
    // A folder in the way of the user's file.
    QDir().mkpath(QString::fromStdString(m_user + "composition.dat"));
    writeAt(m_install + "composition.dat", "[Wall]\nCount=0\n", 9);

    testing::internal::CaptureStderr();
    startUp();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(readFile(QString::fromStdString(m_install + "composition.dat")), "[Wall]\nCount=0\n");
    EXPECT_THAT(errors, HasSubstr("install copy kept"));
}

TEST_F(MergeTest, UserFileListedAsItsOwnInstallCopyIsNeverDeleted)
{
    // The install folder "shared/../shared/" names the same folder as the user folder, so both
    // paths denote one file. Deleting the "install copy" would then delete the user's data.
    writeConfig("materials.dat=" + m_user + "," + m_user + "../shared/\n");
    writeAt(m_user + "materials.dat", "[A]\nk=1\n", 1);

    testing::internal::CaptureStderr();
    startUp();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(readFile(QString::fromStdString(m_user + "materials.dat")), "[A]\nk=1\n");
    EXPECT_THAT(errors, HasSubstr("its own install copy"));
}

TEST_F(MergeTest, UserCopyAloneIsLeftAsItIs)
{
    listOne("materials.dat");
    writeAt(m_user + "materials.dat", "[A]\nk=1\n", 1);
    startUp();
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "materials.dat")), "[A]\nk=1\n");
    EXPECT_EQ(m_script.dialogsMade, 0);
}

TEST_F(MergeTest, NewSectionIsAddedWithoutAQuestion)
{
    listOne("materials.dat");
    writeAt(m_user + "materials.dat", "[Brick]\nk=0.77\n", 1);
    // [Brick] is identical in both files and [Steel] exists only in the install copy. No dialog is
    // even made, and [Steel] is appended after [Brick] with all of its keys.
    writeAt(m_install + "materials.dat", "[Brick]\nk=0.77\n[Steel]\nk=50\nro=7800\n", 2);

    startUp();

    EXPECT_EQ(m_script.dialogsMade, 0);
    TwIniFile merged(m_user + "materials.dat");
    std::vector<std::string> sections;
    merged.ListSections(sections);
    EXPECT_THAT(sections, ElementsAre("Brick", "Steel"));
    EXPECT_EQ(merged.ReadText("Steel", "k", ""), "50");
    EXPECT_EQ(merged.ReadText("Steel", "ro", ""), "7800");
    EXPECT_FALSE(exists(m_install + "materials.dat"));
}

struct SameSectionCase
{
    const char *name;
    const char *user;
    const char *install;
};

void PrintTo(const SameSectionCase &c, std::ostream *os)
{
    *os << c.name;
}

class SameSectionTest : public MergeTest, public testing::WithParamInterface<SameSectionCase>
{
};

// None of these differences is a change of the install data: no question, the user's file
// stays byte for byte, and the install copy is gone.
TEST_P(SameSectionTest, LeavesTheUsersFileAsItIsWithoutAQuestion)
{
    listOne("materials.dat");
    writeAt(m_user + "materials.dat", GetParam().user, 1);
    writeAt(m_install + "materials.dat", GetParam().install, 2);

    startUp();

    EXPECT_EQ(m_script.dialogsMade, 0);
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "materials.dat")), GetParam().user);
    EXPECT_FALSE(exists(m_install + "materials.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SameSectionTest,
    testing::Values(
        SameSectionCase{"ValuesDifferingOnlyInAsciiCase",
                        "[Wall]\nLine1=brick, OUTER leaf, 102.5\n",
                        "[Wall]\nLine1=Brick, outer leaf, 102.5\n"},
        SameSectionCase{"SectionAndKeyNamesInOtherCase", "[BRICK]\nK=0.77\n", "[brick]\nk=0.77\n"},
        SameSectionCase{"AccentedSectionNameInOtherCase", "[B\xc3\x89TON]\nk=2\n",
                        "[b\xc3\xa9ton]\nk=2\n"},
        SameSectionCase{"ExtraUserKeysAndSections",
                        "; mine\n[Brick]\nk=0.77\nnote=checked\n[Mine]\nk=1\n",
                        "[Brick]\nk=0.77\n"},
        SameSectionCase{"SpacingAroundEquals", "[Brick]\nk = 0.77\n", "[Brick]\nk=0.77\n"}),
    [](const testing::TestParamInfo<SameSectionCase> &info) { return info.param.name; });

TEST_F(MergeTest, DifferingSectionShowsBothVersionsUnderTheFilesName)
{
    listOne("materials.dat");
    writeAt(m_user + "materials.dat", "[Brick]\nk=0.8\nnote=mine\n", 1);
    writeAt(m_install + "materials.dat", "[Brick]\nk=0.77\nro=1700\n", 2);
    m_script.answers = {TMergeChoice::mcKeepUser};

    startUp();

    ASSERT_EQ(m_script.captions.size(), 1u);
    // The caption is "Install notice: " followed by the bare file name. Each line list starts with
    // the section header and keeps the keys in file order.
    EXPECT_EQ(m_script.captions[0], "Install notice: materials.dat");
    EXPECT_THAT(m_script.userLines[0], ElementsAre("[Brick]", "k=0.8", "note=mine"));
    EXPECT_THAT(m_script.installLines[0], ElementsAre("[Brick]", "k=0.77", "ro=1700"));
}

TEST_F(MergeTest, KeepLeavesTheUsersSectionAndTheQuestionDoesNotComeBack)
{
    listOne("materials.dat");
    writeAt(m_user + "materials.dat", "[Brick]\nk=0.8\n", 1);
    writeAt(m_install + "materials.dat", "[Brick]\nk=0.77\n", 2);
    m_script.answers = {TMergeChoice::mcKeepUser};

    // The second start finds the install copy deleted by the first one. So askedSections keeps a
    // single entry across both starts, and mcKeepUser leaves the user's section byte for byte.
    startUp();
    startUp();

    EXPECT_EQ(readFile(QString::fromStdString(m_user + "materials.dat")), "[Brick]\nk=0.8\n");
    EXPECT_FALSE(exists(m_install + "materials.dat"));
    EXPECT_THAT(m_script.askedSections, ElementsAre("[Brick]"));
}

TEST_F(MergeTest, UseInstallReplacesTheSectionAndDropsKeysOnlyTheUserHad)
{
    listOne("materials.dat");
    // mcUseInstall replaces the whole [Brick] section: note=mine, which only the user had, is
    // gone. [Other], which the install copy lacks, is left as it is.
    writeAt(m_user + "materials.dat", "[Brick]\nk=0.8\nnote=mine\n[Other]\nx=1\n", 1);
    writeAt(m_install + "materials.dat", "[Brick]\nk=0.77\nro=1700\n", 2);
    m_script.answers = {TMergeChoice::mcUseInstall};

    startUp();

    const std::string merged = readFile(QString::fromStdString(m_user + "materials.dat"));
    EXPECT_THAT(merged, HasSubstr("k=0.77"));
    EXPECT_THAT(merged, HasSubstr("ro=1700"));
    EXPECT_THAT(merged, testing::Not(HasSubstr("note=mine")));
    EXPECT_THAT(merged, HasSubstr("[Other]\nx=1"));
    EXPECT_FALSE(exists(m_install + "materials.dat"));
}

// Four differing sections S1..S4, with new sections N1 before S2 and N2 after S3.
const char *const LaterUser = "[S1]\nk=1\n[S2]\nk=1\n[S3]\nk=1\n[S4]\nk=1\n";
// In install order N1 comes before S2 and N2 after S3. An answer of mcDecideLater at S2 therefore
// falls after N1 has been added and before N2 is reached.
const char *const LaterInstall
    = "[S1]\nk=2\n[N1]\nn=1\n[S2]\nk=2\n[S3]\nk=2\n[N2]\nn=2\n[S4]\nk=2\n";

struct LaterCase
{
    const char *name;
    TMergeChoice firstAnswer;
    // The sections expected to be asked at the second start, each of them answered with
    // mcKeepUser.
    std::vector<std::string> askedAtNextStart;
};

void PrintTo(const LaterCase &c, std::ostream *os)
{
    *os << c.name;
}

class DecideLaterTest : public MergeTest, public testing::WithParamInterface<LaterCase>
{
};

TEST_P(DecideLaterTest, LaterOnSecondSectionStopsKeepsTheInstallCopyAndAsksAgainNextStart)
{
    listOne("materials.dat");
    const std::string user = m_user + "materials.dat";
    const std::string install = m_install + "materials.dat";
    writeAt(user, LaterUser, 1);
    writeAt(install, LaterInstall, 2);
    // S1 gets the case's answer and S2 gets mcDecideLater, which stops the merge of this file. S3,
    // S4 and N2 are left untouched, and the install copy stays.
    m_script.answers = {GetParam().firstAnswer, TMergeChoice::mcDecideLater};

    startUp();

    EXPECT_THAT(m_script.askedSections, ElementsAre("[S1]", "[S2]"));
    EXPECT_EQ(m_script.dialogsMade, 1);
    EXPECT_TRUE(exists(install));
    TwIniFile merged(user);
    // If S1 was replaced it now equals the install copy, so the next start does not ask about it.
    // If it was kept, it still differs and is asked again: a keep answer is not remembered once
    // the file is left for later.
    const bool replaced = GetParam().firstAnswer == TMergeChoice::mcUseInstall;
    EXPECT_EQ(merged.ReadText("S1", "k", ""), replaced ? "2" : "1");
    EXPECT_EQ(merged.ReadText("N1", "n", ""), "1");
    EXPECT_EQ(merged.ReadText("S2", "k", ""), "1");
    EXPECT_EQ(merged.ReadText("S3", "k", ""), "1");
    EXPECT_EQ(merged.ReadText("N2", "n", ""), "");
    EXPECT_EQ(merged.ReadText("S4", "k", ""), "1");

    // Next start: the file is merged again; every section that still differs is asked about.
    m_script.askedSections.clear();
    // One mcKeepUser for each section expected to be asked; the merge must then finish, add N2 and
    // delete the install copy.
    m_script.answers.assign(GetParam().askedAtNextStart.size(), TMergeChoice::mcKeepUser);
    startUp();

    EXPECT_EQ(m_script.askedSections, GetParam().askedAtNextStart);
    EXPECT_FALSE(exists(install));
    TwIniFile again(user);
    EXPECT_EQ(again.ReadText("N2", "n", ""), "2");
}

INSTANTIATE_TEST_SUITE_P(
    FirstAnswer, DecideLaterTest,
    testing::Values(
        LaterCase{"FirstReplaced", TMergeChoice::mcUseInstall, {"[S2]", "[S3]", "[S4]"}},
        LaterCase{"FirstKept", TMergeChoice::mcKeepUser, {"[S1]", "[S2]", "[S3]", "[S4]"}}),
    [](const testing::TestParamInfo<LaterCase> &info) { return info.param.name; });

TEST_F(MergeTest, AcceptAllReplacesTheRestOfTheFileAndTheNextFileAsksAgain)
{
    // a.dat is listed before b.dat, but the captions show that b.dat is asked about first.
    writeConfig("a.dat=" + m_user + "," + m_install + "\n" + "b.dat=" + m_user + "," + m_install
                + "\n");
    for (const char *name : {"a.dat", "b.dat"}) {
        writeAt(m_user + name, "[S1]\nk=1\n[S2]\nk=1\n[S3]\nk=1\n", 1);
        writeAt(m_install + name, "[S1]\nk=2\n[S2]\nk=2\n[S3]\nk=2\n", 2);
    }
    // b.dat comes first: keep S1, accept all at S2; then a.dat asks afresh.
    m_script.answers
        = {TMergeChoice::mcKeepUser, TMergeChoice::mcAcceptAll, TMergeChoice::mcKeepUser,
           TMergeChoice::mcKeepUser, TMergeChoice::mcKeepUser};

    startUp();

    EXPECT_THAT(m_script.captions, ElementsAre("Install notice: b.dat", "Install notice: b.dat",
                                               "Install notice: a.dat", "Install notice: a.dat",
                                               "Install notice: a.dat"));
    // One dialog per file, so mcAcceptAll does not carry over from b.dat to a.dat.
    EXPECT_EQ(m_script.dialogsMade, 2);
    TwIniFile b(m_user + "b.dat");
    EXPECT_EQ(b.ReadText("S1", "k", ""), "1");
    EXPECT_EQ(b.ReadText("S2", "k", ""), "2");
    EXPECT_EQ(b.ReadText("S3", "k", ""), "2");
    TwIniFile a(m_user + "a.dat");
    EXPECT_EQ(a.ReadText("S3", "k", ""), "1");
    EXPECT_FALSE(exists(m_install + "a.dat"));
    EXPECT_FALSE(exists(m_install + "b.dat"));
}

// Lines the profile routines read from a file are written into another file as they are, also
// those a program would not write itself; and a replacement is one change of the file.
struct ReplaceCase
{
    // Also the parameterised test name suffix, so it is limited to identifier characters.
    const char *name;
    const char *user;
    const char *install;
    TMergeChoice answer;
    // The user file expected byte for byte after the merge, CRLF line ends included.
    const char *merged;
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplaceTest : public MergeTest, public testing::WithParamInterface<ReplaceCase>
{
};

TEST_P(ReplaceTest, WritesEveryLineTheInstallCopyHolds)
{
    listOne("composition.dat");
    writeAt(m_user + "composition.dat", GetParam().user, 1);
    writeAt(m_install + "composition.dat", GetParam().install, 2);
    m_script.answers = {GetParam().answer};

    startUp();

    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")), GetParam().merged);
    EXPECT_FALSE(exists(m_install + "composition.dat"));
    // The backup must hold the user's file exactly as it was before the replacement.
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.bak")), GetParam().user);
}

// "[x=1" is no section header, so it stays a line of [A] and is written as it is, while only=user
// is dropped. "[a]b]" is matched as a whole section name, both when it is replaced and when it is
// added. An added section follows a blank CRLF line. In the last case the blank line and the
// comment before [B] stay after the replaced keys of [A].
INSTANTIATE_TEST_SUITE_P(
    Lines, ReplaceTest,
    testing::Values(ReplaceCase{"KeyStartingWithBracket", "[A]\r\nk=mine\r\nonly=user\r\n",
                                "[A]\r\nk=new\r\n[x=1\r\n", TMergeChoice::mcUseInstall,
                                "[A]\r\nk=new\r\n[x=1\r\n"},
                    ReplaceCase{"SectionNameWithBracketReplaced", "[a]b]\r\nk=1\r\n[C]\r\nc=1\r\n",
                                "[a]b]\r\nk=2\r\n", TMergeChoice::mcUseInstall,
                                "[a]b]\r\nk=2\r\n[C]\r\nc=1\r\n"},
                    ReplaceCase{"SectionNameWithBracketAdded", "[C]\r\nc=1\r\n", "[a]b]\r\nk=2\r\n",
                                TMergeChoice::mcKeepUser, "[C]\r\nc=1\r\n\r\n[a]b]\r\nk=2\r\n"},
                    ReplaceCase{
                        "ReplacedSectionKeepsItsPlaceAndComments",
                        "; mine\r\n[A]\r\nk=mine\r\n\r\n; B follows\r\n[B]\r\nb=1\r\n",
                        "[A]\r\nk=new\r\nn=2\r\n", TMergeChoice::mcUseInstall,
                        "; mine\r\n[A]\r\nk=new\r\nn=2\r\n\r\n; B follows\r\n[B]\r\nb=1\r\n"}),
    [](const testing::TestParamInfo<ReplaceCase> &info) { return info.param.name; });

// A read through the INI classes cuts a value to 2047 characters; copied that way, the merge would
// store the install data cut short, in an added section and in a replaced one alike.
TEST_F(MergeTest, LongValuesReachTheUsersFileWhole)
{
    listOne("composition.dat");
    // The added value is 3000 characters and the replaced one 2048, both above the 2047-character
    // cut.
    const std::string added(3000, 'a');
    const std::string replaced(2048, 'r');
    writeAt(m_user + "composition.dat", "[A]\r\nk=mine\r\n", 1);
    writeAt(m_install + "composition.dat",
            "[A]\r\nk=" + replaced + "\r\n[B]\r\nk=" + added + "\r\n", 2);
    m_script.answers = {TMergeChoice::mcUseInstall};

    startUp();

    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")),
              "[A]\r\nk=" + replaced + "\r\n\r\n[B]\r\nk=" + added + "\r\n");
    ASSERT_EQ(m_script.installLines.size(), 1u);
    // The dialog is also shown the whole replaced value, not a cut one.
    EXPECT_EQ(m_script.installLines[0], (std::vector<std::string>{"[A]", "k=" + replaced}));
}

TEST_F(MergeTest, ReplacementThatCannotBeWrittenLeavesTheUsersSection)
{
    listOne("composition.dat");
    const std::string user = "[A]\r\nk=mine\r\nonly=user\r\n";
    writeAt(m_user + "composition.dat", user, 1);
    // The 2000-character replacement cannot fit within the 1 KB limit set below, while the
    // original user file, at about 30 bytes, is well below it.
    writeAt(m_install + "composition.dat", "[A]\r\nk=" + std::string(2000, 'n') + "\r\n", 2);
    m_script.answers = {TMergeChoice::mcUseInstall};

    {
        // Files may not grow beyond 1 KB: the replaced section does not fit.
        TestSupport::FileSizeLimit limit(1024);
        // The exception leaves startUp. The limit ends with its block, so the checks below run
        // without it.
        EXPECT_THROW(startUp(), EIniFileException);
    }

    // A write that fails must leave the user's file as it was and keep the install copy for a
    // later start.
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")), user);
    EXPECT_TRUE(exists(m_install + "composition.dat"));
}

TEST_F(MergeTest, FolderInPlaceOfTheConfigurationFileMergesNothingAndSaysSo)
{
    // RunInstallDataMerge finds the configuration file by giving the program path the extension
    // ".ini". A folder at that path must neither throw nor merge, and it must be reported with the
    // path and "not a file".
    const std::string program = m_dir.path().toStdString() + "/strativo";
    QDir().mkpath(QString::fromStdString(program + ".ini"));

    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(
        RunInstallDataMerge(program, [] { return std::unique_ptr<TSectionConfirmer>(); }));
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_THAT(errors, HasSubstr(program + ".ini"));
    EXPECT_THAT(errors, HasSubstr("not a file"));
}

// Two programs started together: while the first asks about a section, the second one starts.
// It must leave the file to the first instead of merging it too, and say why.
TEST_F(MergeTest, SecondProgramLeavesTheFileToTheOneMergingItAndSaysSo)
{
    listOne("composition.dat");
    const std::string user = "[Wall]\r\nLine1=mine\r\n\r\n[Other]\r\nx=1\r\n";
    writeAt(m_user + "composition.dat", user, 1);
    writeAt(m_install + "composition.dat", "[Wall]\r\nLine1=new\r\n", 2);

    // Filled in inside Confirm, while the first merger is still asking about [Wall].
    TestSupport::HelperResult second;
    class StartsTheSecondProgram : public TSectionConfirmer
    {
    public:
        StartsTheSecondProgram(const std::string &config, TestSupport::HelperResult &second)
            : m_config(config), m_second(second)
        {}
        // Runs the second program, to completion, from inside the first merger's question, and
        // only then answers mcUseInstall. The second run must have finished before the first one
        // writes anything.
        TMergeChoice Confirm(const std::string &, const std::vector<std::string> &,
                             const std::vector<std::string> &) override
        {
            // The second program would keep the user's data if it were asked.
            m_second = TestSupport::runHelper({"merge", QString::fromStdString(m_config), "keep"},
                                              false, 50000);
            return TMergeChoice::mcUseInstall;
        }

    private:
        std::string m_config;
        TestSupport::HelperResult &m_second;
    };
    TIniFileMerger first(
        m_config, [&] { return std::make_unique<StartsTheSecondProgram>(m_config, second); });
    first.ReadDataFiles();
    first.MergeDataFiles();

    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    // The second program was asked nothing, reported the file and exited with 0. The user file
    // then holds the first program's mcUseInstall result, and the backup holds the file from
    // before it.
    EXPECT_THAT(second.out, testing::Not(HasSubstr("asked")));
    EXPECT_THAT(second.out, HasSubstr("merged"));
    EXPECT_THAT(second.out + second.err, HasSubstr("composition.dat"));
    EXPECT_THAT(second.out, HasSubstr("notice: "));
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")),
              "[Wall]\r\nLine1=new\r\n\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.bak")), user);
    EXPECT_FALSE(exists(m_install + "composition.dat"));
    // No lock file next to the user file may be left behind once both merges are done.
    EXPECT_FALSE(exists(m_user + "composition.dat.lock"));
}

TEST_F(MergeTest, FirstStartOfAFreshInstallMovesTheDatabasesAndTheNextStartLeavesThemAlone)
{
    // The tree an install makes: the program, its configuration file and the install copies.
    const std::string program = m_dir.path().toStdString() + "/strativo";
    writeConfig("materials.dat=" + m_user + "," + m_install + "\n" + "composition.dat=" + m_user
                + "," + m_install + "\n");
    writeAt(m_install + "materials.dat", "[Brick]\nk=0.77\n", 2);
    writeAt(m_install + "composition.dat", "[Wall]\nCount=0\n", 2);

    // No question is possible on either run, so the factory returns no confirmer.
    const auto noQuestions = [] { return std::unique_ptr<TSectionConfirmer>(); };
    RunInstallDataMerge(program, noQuestions);
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "materials.dat")), "[Brick]\nk=0.77\n");
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")), "[Wall]\nCount=0\n");
    EXPECT_FALSE(exists(m_install + "materials.dat"));
    EXPECT_FALSE(exists(m_user + "materials.bak"));

    // The second run finds no install copies and must leave the files alone, without making
    // backups.
    RunInstallDataMerge(program, noQuestions);
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "materials.dat")), "[Brick]\nk=0.77\n");
    EXPECT_FALSE(exists(m_user + "materials.bak"));
    EXPECT_FALSE(exists(m_user + "composition.bak"));
}

// Two programs started together: the one that merges backs up; the other one, finding the
// install copy gone (it waited for the lock, or looked after the merge), must not back up the
// merged file over that backup, or the section the user replaced would be gone from both.
TEST_F(MergeTest, StartRightAfterAMergeKeepsThatMergesBackup)
{
    listOne("composition.dat");
    const std::string user = "[Wall]\r\nLine1=mine\r\n\r\n[Other]\r\nx=1\r\n";
    writeAt(m_user + "composition.dat", user, 1);
    writeAt(m_install + "composition.dat", "[Wall]\r\nLine1=new\r\n", 2);

    // Both mergers read the same configuration file and share m_script. Only one of them may ask
    // about [Wall].
    TIniFileMerger first(m_config,
                         [this] { return std::make_unique<ScriptedConfirmer>(m_script); });
    TIniFileMerger second(m_config,
                          [this] { return std::make_unique<ScriptedConfirmer>(m_script); });
    m_script.answers = {TMergeChoice::mcUseInstall};
    // The first merger reads its list before the thread starts, so both list the same install
    // copy.
    first.ReadDataFiles();
    // The second one asks for the lock while the first holds it, and gets it once the first is
    // done.
    std::thread waiting([&second] {
        second.ReadDataFiles();
        second.MergeDataFiles();
    });
    // Runs on this thread while the second one waits. The join makes sure that both have finished
    // before the checks.
    first.MergeDataFiles();
    waiting.join();
    EXPECT_EQ(m_script.askedSections, std::vector<std::string>{"[Wall]"});
    // The backup must still hold the user's file from before the first merge and not the merged
    // file, which the second merger would otherwise have backed up.
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.bak")), user);

    // And a start after all that.
    startUp();
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.bak")), user);
    EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")),
              "[Wall]\r\nLine1=new\r\n\r\n[Other]\r\nx=1\r\n");
}

// The same with real programs started together, again and again: whichever merges, the backup
// holds the user's file as it was, and the section is asked about once.
TEST_F(MergeTest, TwoProgramsStartedTogetherLeaveTheBackupOfTheFileBeforeTheMerge)
{
    listOne("composition.dat");
    const std::string user = "[Wall]\r\nLine1=mine\r\n\r\n[Other]\r\nx=1\r\n";
    const std::string merged = "[Wall]\r\nLine1=new\r\n\r\n[Other]\r\nx=1\r\n";
    // The two processes race differently on each run, so several rounds are made and the bad
    // backups are counted.
    constexpr int Rounds = 12;
    int badBackups = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts from the original user file, a fresh install copy and no backup, so a
        // backup left by one round cannot pass for the next.
        QFile::remove(QString::fromStdString(m_user + "composition.bak"));
        writeAt(m_user + "composition.dat", user, 1);
        writeAt(m_install + "composition.dat", "[Wall]\r\nLine1=new\r\n", 2);
        // Both helpers would answer with the install copy if asked.
        const QStringList args{"merge", QString::fromStdString(m_config), "install"};
        const std::unique_ptr<QProcess> a = TestSupport::startHelper(args);
        const std::unique_ptr<QProcess> b = TestSupport::startHelper(args);
        ASSERT_TRUE(a->waitForFinished(30000));
        ASSERT_TRUE(b->waitForFinished(30000));
        const std::string out = a->readAllStandardOutput().toStdString() + "\n"
                                + b->readAllStandardOutput().toStdString();
        EXPECT_EQ(a->exitCode(), 0) << out;
        EXPECT_EQ(b->exitCode(), 0) << out;
        // Counts "asked" in both outputs together. Exactly one question means that exactly one
        // process merged the file.
        size_t asked = 0;
        for (size_t at = out.find("asked"); at != std::string::npos; at = out.find("asked", at + 1))
            ++asked;
        EXPECT_EQ(asked, 1u) << out;
        EXPECT_EQ(readFile(QString::fromStdString(m_user + "composition.dat")), merged);
        if (readFile(QString::fromStdString(m_user + "composition.bak")) != user)
            ++badBackups;
        EXPECT_FALSE(exists(m_install + "composition.dat"));
    }
    EXPECT_EQ(badBackups, 0) << "of " << Rounds << " double starts";
}

// A merge left for later and taken up again at the following starts: the backup keeps the file
// as it was before that install copy's first merge until the copy is fully merged; only a new
// install copy replaces it.
TEST_F(MergeTest, BackupOutlivesMergesLeftForLaterUntilTheInstallCopyIsDone)
{
    listOne("composition.dat");
    const std::string userFile = m_user + "composition.dat";
    const std::string backup = m_user + "composition.bak";
    const std::string original = "[Wall]\r\nk=mine\r\n[Roof]\r\nk=mine\r\n[Floor]\r\nk=mine\r\n";
    writeAt(userFile, original, 1);
    writeAt(m_install + "composition.dat",
            "[Wall]\r\nk=new\r\n[Roof]\r\nk=new\r\n[Floor]\r\nk=new\r\n", 2);

    // Each start takes one more section and leaves the rest for later.
    const std::vector<std::string> laterAt[] = {{"[Wall]", "[Roof]"}, {"[Roof]", "[Floor]"}};
    for (const std::vector<std::string> &asked : laterAt) {
        SCOPED_TRACE(asked.back());
        m_script.askedSections.clear();
        m_script.answers = {TMergeChoice::mcUseInstall, TMergeChoice::mcDecideLater};
        startUp();
        EXPECT_EQ(m_script.askedSections, asked);
        EXPECT_TRUE(exists(m_install + "composition.dat"));
        // Though each start merges, the backup keeps the original file as long as the same install
        // copy is only partly merged.
        EXPECT_EQ(readFile(QString::fromStdString(backup)), original);
    }

    // The last section: the install copy is done with, the backup still the original.
    m_script.askedSections.clear();
    m_script.answers = {TMergeChoice::mcUseInstall};
    startUp();
    EXPECT_THAT(m_script.askedSections, ElementsAre("[Floor]"));
    EXPECT_FALSE(exists(m_install + "composition.dat"));
    EXPECT_EQ(readFile(QString::fromStdString(backup)), original);
    // The merged file, kept to check the backup made for the next install copy.
    const std::string merged = readFile(QString::fromStdString(userFile));
    EXPECT_EQ(TwIniFile(userFile).ReadText("Floor", "k", ""), "new");

    // A new install copy, merged in two starts: a fresh backup of the file before it.
    writeAt(m_install + "composition.dat", "[Wall]\r\nk=newer\r\n[Roof]\r\nk=newer\r\n", 3);
    m_script.askedSections.clear();
    m_script.answers = {TMergeChoice::mcUseInstall, TMergeChoice::mcDecideLater};
    startUp();
    EXPECT_EQ(readFile(QString::fromStdString(backup)), merged);
    const std::string halfway = readFile(QString::fromStdString(userFile));

    // Replaced by yet another install copy before it was done: that one backs up anew.
    writeAt(m_install + "composition.dat", "[Roof]\r\nk=newest\r\n", 4);
    m_script.askedSections.clear();
    m_script.answers = {TMergeChoice::mcUseInstall};
    startUp();
    EXPECT_THAT(m_script.askedSections, ElementsAre("[Roof]"));
    EXPECT_EQ(readFile(QString::fromStdString(backup)), halfway);
    EXPECT_FALSE(exists(m_install + "composition.dat"));
}

} // namespace
