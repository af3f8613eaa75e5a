/*
 * Checks how start-up works out its folders and names from the program path. It covers finding the
 * maker folder by marker folder names, splitting a path into a folder with a separator and a
 * program name, and the program's settings key. It also covers the documents lookup, the combined
 * WorkOutFolders, and reading the company record from the settings file. The tables give every
 * case a name field that PrintTo and the name lambdas use for gtest. WorkOutFolders runs both
 * against this system, steered through environment variables and files, and against injected
 * TFolderLookups stubs. Because it creates the user data folder, the fixtures remove what it
 * makes.
 */
#include "TxAppPaths.h"
#include "TxSettingsStore.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace {

// A program folder and the maker folder expected for it when the program files folder is "/opt/".
struct MakerCase
{
    const char *name;
    std::string programFolder;
    std::string makerFolder;
};

void PrintTo(const MakerCase &c, std::ostream *os)
{
    *os << c.name;
}

// The long marker and the short "7qv" marker match case-insensitively as a whole folder name and
// are written back in one fixed spelling. The nearest matching folder wins, and the long marker
// wins wherever the short one stands. Without any marker, the result is the program files folder
// plus the long marker folder. Non-ASCII bytes in the leading part pass through untouched.
const MakerCase makerCases[] = {
    {"MarkerFolderKeepsLeadingPart", "/home/ann/Tools/Quorvane/Strativo/",
     "/home/ann/Tools/Quorvane/"},
    {"LowerCaseMarkerIsFound", "/home/ann/Tools/quorvane/x/", "/home/ann/Tools/Quorvane/"},
    {"MixedCaseMarkerIsFound", "/srv/QuorVane/bin/", "/srv/Quorvane/"},
    {"SevenQvMarker", "/srv/7qv/Strativo/", "/srv/7qv/"},
    {"UpperCaseSevenQvMarker", "/Data/7QV/Strativo/", "/Data/7qv/"},
    {"NeitherMarkerGivesProgramFilesFolder", "/usr/lib/strativo/", "/opt/Quorvane/"},
    {"QuorvaneWinsEvenWhenSevenQvStandsFirst", "/7qv/tools/quorvane/x/", "/7qv/tools/Quorvane/"},
    {"MarkerInsideLongerNameIsNoMarker", "/data/myquorvanestuff/x/", "/opt/Quorvane/"},
    {"NearestOfTwoMarkers", "/a/Quorvane/b/Quorvane/c/", "/a/Quorvane/b/Quorvane/"},
    {"MarkerAtTheStart", "Quorvane/x/", "Quorvane/"},
    {"NonAsciiLeadingPartKept", "/home/J\xc3\xb6rg/Quorvane/x/", "/home/J\xc3\xb6rg/Quorvane/"},
    {"EmptyProgramFolder", "", "/opt/Quorvane/"},
};

class MakerFolder : public ::testing::TestWithParam<MakerCase>
{
};

// The program files folder is passed in, so these cases do not depend on the system running them.
TEST_P(MakerFolder, FollowsTheMarkers)
{
    EXPECT_EQ(MakerFolderOf(GetParam().programFolder, "/opt/"), GetParam().makerFolder);
}

INSTANTIATE_TEST_SUITE_P(ProgramFolders, MakerFolder, ::testing::ValuesIn(makerCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An input path with the expected results of WithTrailingSeparator and ProgramNameOf.
struct NameCase
{
    const char *name;
    std::string input;
    std::string withSeparator;
    std::string programName;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

// A separator is added only when it is missing, and empty input stays empty. The program name is
// the last component with only its last extension dropped, so "a.b.ini" gives "a.b" and a dot in a
// folder name is ignored. A path that ends in a separator has an empty name.
const NameCase nameCases[] = {
    {"PlainProgram", "/opt/Quorvane/Strativo/strativo", "/opt/Quorvane/Strativo/strativo/",
     "strativo"},
    {"ExtensionDropped", "/x/Strativo.exe", "/x/Strativo.exe/", "Strativo"},
    {"OnlyLastExtensionDropped", "/x/a.b.ini", "/x/a.b.ini/", "a.b"},
    {"FolderWithDotKeepsName", "/x.y/prog", "/x.y/prog/", "prog"},
    {"TrailingSeparatorStays", "/x/", "/x/", ""},
    {"Empty", "", "", ""},
};

class FileNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(FileNames, SeparatorAndProgramName)
{
    EXPECT_EQ(WithTrailingSeparator(GetParam().input), GetParam().withSeparator);
    EXPECT_EQ(ProgramNameOf(GetParam().input), GetParam().programName);
}

INSTANTIATE_TEST_SUITE_P(Paths, FileNames, ::testing::ValuesIn(nameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The roots themselves reach the settings file in the placement and designer settings tests;
// here the program's own key follows the program file.
TEST(SettingsKeys, ProgramKeyIsNamedAfterTheProgramFile)
{
    // The key is a fixed prefix plus the program name, so the extension is dropped and the case of
    // the file name is kept.
    EXPECT_EQ(ProgramSettingsKey("/opt/Quorvane/Strativo/strativo"),
              "Software\\Quorvane\\strativo");
    EXPECT_EQ(ProgramSettingsKey("/x/Strativo.exe"), "Software\\Quorvane\\Strativo");
    // Without a file: the running program, here the test program.
    EXPECT_EQ(ProgramSettingsKey(), "Software\\Quorvane\\tst_TxAppPaths");
}

struct DocumentsCase
{
    const char *name;
    const char *userDirs;  // the user's user-dirs.dirs, or null for none
    const char *documents; // below the home folder
};

void PrintTo(const DocumentsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Runs the real lookups of this system. The desktop's user-dirs file is placed under
// XDG_CONFIG_HOME to rename the documents folder.
class SystemFolders : public ::testing::TestWithParam<DocumentsCase>
{
protected:
    // Removes the user-dirs file and both documents trees a case could create, so the next case
    // starts from the default layout.
    void TearDown() override
    {
        QFile::remove(userDirsFile());
        QDir(TestSupport::homeFolder() + "/Dokumente").removeRecursively();
        QDir(TestSupport::homeFolder() + "/Documents/Quorvane").removeRecursively();
    }
    static QString userDirsFile()
    {
        return QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    }
};

// The folders as the start-up works them out with the lookups of this system: a program outside
// any maker folder shares its data below the program files folder, and the user data folder is
// made in the documents folder the desktop names.
TEST_P(SystemFolders, StartUpLookupsPlaceEveryFolder)
{
    // A null userDirs leaves no user-dirs file, so the default "Documents" below home applies.
    if (GetParam().userDirs)
        TestSupport::writeFile(userDirsFile(), GetParam().userDirs);
    const std::string documents
        = (TestSupport::homeFolder() + "/" + GetParam().documents).toStdString();

    // This program path holds no marker, so the maker folder falls back to the program files
    // folder, and shared data goes below it in "Common Files".
    const TAppFolders f = WorkOutFolders("/nowhere/bin/strativo");
    EXPECT_EQ(f.ProgramFilesFolder, "/opt/");
    EXPECT_EQ(f.CommonFilesFolder, "/usr/local/share/");
    EXPECT_EQ(f.MakerFolder, "/opt/Quorvane/");
    EXPECT_EQ(f.SharedDataFolder, "/opt/Quorvane/Common Files/");
    // Every folder ends in a separator. The user data folder is the documents folder plus the
    // marker folder and the program name, and it exists on disk afterwards.
    EXPECT_EQ(f.DocumentsFolder, documents + "/");
    EXPECT_EQ(f.UserDataFolder, documents + "/Quorvane/strativo/");
    EXPECT_TRUE(std::filesystem::is_directory(f.UserDataFolder));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, SystemFolders,
    ::testing::Values(DocumentsCase{"DefaultDocumentsFolder", nullptr, "Documents"},
                      DocumentsCase{"DocumentsFolderNamedByTheUser",
                                    "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "Dokumente"}),
    [](const auto &info) { return std::string(info.param.name); });

// Sets an environment variable (or unsets it, for a null value) for the lifetime of the object.
class ScopedEnv
{
public:
    // Saves any old value before changing it, so the destructor can restore it exactly. A variable
    // that was unset is remembered as an empty optional and is unset again.
    ScopedEnv(const char *name, const char *value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the caller's name string must outlive the object. Here it is a
    // literal.
    const char *m_name;
    std::optional<std::string> m_saved;
};

struct HomeCase
{
    const char *name;
    const char *home; // null: unset
};

void PrintTo(const HomeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each case leaves HOME unusable: unset, empty, the file system root, or a folder that does not
// exist.
class UnusableHome : public ::testing::TestWithParam<HomeCase>
{
};

// Without a home of the user's own, the documents folder would be a folder at the root of the
// file system, which the start-up would go on to create.
TEST_P(UnusableHome, DocumentsFolderIsNotFound)
{
    const std::string missing = (TestSupport::homeFolder() + "/no such home").toStdString();
    // "missing" is a sentinel that is swapped for a path below the test home that is never
    // created. The real home is restored when the guard goes out of scope.
    const ScopedEnv home("HOME", GetParam().home
                                     ? (std::string(GetParam().home) == "missing" ? missing.c_str()
                                                                                  : GetParam().home)
                                     : nullptr);
    // The message is fixed text, and WorkOutFolders must let the same exception through rather
    // than fall back.
    try {
        const std::string folder = DocumentsFolderOf();
        FAIL() << "found " << folder;
    } catch (const EDocumentsFolderError &e) {
        EXPECT_STREQ(e.what(), "Could not find My Documents folder location.");
    }
    EXPECT_THROW(WorkOutFolders("/nowhere/bin/strativo"), EDocumentsFolderError);
}

INSTANTIATE_TEST_SUITE_P(Homes, UnusableHome,
                         ::testing::Values(HomeCase{"Unset", nullptr}, HomeCase{"Empty", ""},
                                           HomeCase{"Root", "/"},
                                           HomeCase{"MissingFolder", "missing"}),
                         [](const auto &info) { return std::string(info.param.name); });

class Folders : public ::testing::Test
{
protected:
    std::string path(const char *name) const { return m_dir.filePath(name).toStdString(); }

    // Stubs for the three system lookups. The program files folder comes without a trailing
    // separator, so the result "/opt/" shows that one is added.
    TFolderLookups lookups(const std::string &documents) const
    {
        TFolderLookups l;
        l.programFilesFolder = [] { return std::string("/opt"); };
        l.commonFilesFolder = [] { return std::string("/usr/local/share/"); };
        l.documentsFolder = [documents] { return documents; };
        return l;
    }

    QTemporaryDir m_dir;
};

TEST_F(Folders, WorkedOutInOrderWithUserDataFolderCreated)
{
    const std::string docs = path("home/Docs");
    // The program path holds a marker folder, so the maker and shared data folders follow it
    // instead of "/opt/".
    const TAppFolders f = WorkOutFolders(path("root/Quorvane/Strativo/strativo"), lookups(docs));
    EXPECT_EQ(f.ProgramFilesFolder, "/opt/");
    EXPECT_EQ(f.CommonFilesFolder, "/usr/local/share/");
    EXPECT_EQ(f.ProgramName, "strativo");
    EXPECT_EQ(f.ProgramFolder, path("root/Quorvane/Strativo/"));
    EXPECT_EQ(f.DocumentsFolder, docs + "/");
    EXPECT_EQ(f.UserDataFolder, docs + "/Quorvane/strativo/");
    EXPECT_TRUE(std::filesystem::is_directory(f.UserDataFolder));
    EXPECT_EQ(f.MakerFolder, path("root/Quorvane/"));
    EXPECT_EQ(f.SharedDataFolder, path("root/Quorvane/Common Files/"));
}

TEST_F(Folders, UserDataFolderThatCannotBeMadeFallsBackToProgramFolder)
{
    // A file where the documents folder should be: nothing can be created below it.
    TestSupport::writeFile(m_dir.filePath("Docs"), "not a folder");
    // The documents path is a file, so the user data folder cannot be created. It falls back to
    // the program folder, while the maker folder still comes from the stubbed program files
    // folder.
    const TAppFolders f = WorkOutFolders(path("bin/strativo"), lookups(path("Docs")));
    EXPECT_EQ(f.UserDataFolder, path("bin/"));
    EXPECT_EQ(f.MakerFolder, "/opt/Quorvane/");
}

TEST_F(Folders, MissingDocumentsFolderEndsWithItsMessage)
{
    TFolderLookups l = lookups("");
    // Stands in for a system with no documents folder.
    l.documentsFolder = []() -> std::string { throw EDocumentsFolderError(); };
    try {
        WorkOutFolders(path("bin/strativo"), l);
        FAIL() << "no exception";
    } catch (const EDocumentsFolderError &e) {
        EXPECT_STREQ(e.what(), "Could not find My Documents folder location.");
    }
    // Nothing below the program path is created before the lookup fails.
    EXPECT_FALSE(QDir(m_dir.filePath("bin")).exists());
}

// The company record reads the real settings file, which lives in the test's own home folder.
class CompanyRecord : public ::testing::Test
{
protected:
    // Removes the real settings file, so values stored by one test do not leak into the defaults
    // test.
    void TearDown() override { QFile::remove(QString::fromStdString(SettingsFileName())); }
};

TEST_F(CompanyRecord, DefaultsWithoutStoredValues)
{
    // With no file, the defaults apply. The logo path is the common files folder, the marker
    // folder and a fixed file name.
    const TCompanyInfo c = ReadCompanyInfo();
    EXPECT_EQ(c.logo, "/usr/local/share/Quorvane/ReportLogo.gif");
    EXPECT_EQ(c.user, "");
    EXPECT_EQ(c.company, DefaultCompanyInfo().company);
    EXPECT_EQ(c.web, DefaultCompanyInfo().web);
    EXPECT_FALSE(c.company.empty());
}

TEST_F(CompanyRecord, StoredValuesUnderSoftwareQuorvaneWin)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(SettingsFileName())).path());
    // Only keys in the section named by the bare prefix key count. The tel value in the Common
    // subsection leaves the default in place.
    TestSupport::writeFile(
        QString::fromStdString(SettingsFileName()),
        "[Software\\Quorvane]\r\ncompany=Heat & Co\r\nweb=https://heat.example/\r\n"
        "user=ann\r\n[Software\\Quorvane\\Common]\r\ntel=0\r\n");
    const TCompanyInfo c = ReadCompanyInfo();
    const TCompanyInfo d = DefaultCompanyInfo();
    EXPECT_EQ(c.company, "Heat & Co");
    EXPECT_EQ(c.web, "https://heat.example/");
    EXPECT_EQ(c.user, "ann");
    EXPECT_EQ(c.tel, d.tel);
    EXPECT_EQ(c.logo, d.logo);
    EXPECT_EQ(c.description, d.description);
}

// An installed tree below folders that hold the marker in their names, or are named by it, finds
// the maker folder it is installed in: the nearest folder named by the marker as a whole.
const MakerCase treeCases[] = {
    {"TreeBelowAFolderWithTheMarkerInItsName", "/tmp/x/quorvane-x/p/Quorvane/Strativo/",
     "/tmp/x/quorvane-x/p/Quorvane/"},
    {"TreeBelowAMarkerFolderAndAMarkerName", "/tmp/Quorvane/quorvane-x/p/Quorvane/Strativo/",
     "/tmp/Quorvane/quorvane-x/p/Quorvane/"},
    {"SevenQvOnlyAsAWholeName", "/srv/7qv2/x/7QV/Strativo/", "/srv/7qv2/x/7qv/"},
    {"SevenQvInsideANameIsNoMarker", "/srv/my7qv/Strativo/", "/opt/Quorvane/"},
    {"MarkerAsTheProgramFolderItself", "/srv/Quorvane", "/srv/Quorvane/"},
};

class MakerFolderOfATree : public ::testing::TestWithParam<MakerCase>
{
};

TEST_P(MakerFolderOfATree, IsTheNearestFolderNamedByTheMarker)
{
    // A marker that is only part of a longer name, such as "quorvane-x" or "7qv2", never counts. A
    // program folder without a trailing separator that is itself named by the marker gives that
    // folder back with a separator added.
    EXPECT_EQ(MakerFolderOf(GetParam().programFolder, "/opt/"), GetParam().makerFolder);
}

INSTANTIATE_TEST_SUITE_P(ProgramFolders, MakerFolderOfATree, ::testing::ValuesIn(treeCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
