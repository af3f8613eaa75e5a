/*
 * Tests TSettingsStore, which keeps settings under a registry-style key path in an INI file and
 * names each section by that path joined to a section name. The SettingsStore fixture gives each
 * test an empty temporary folder, where the file lives at Quorvane/registry.ini. Its helpers write
 * and read the file's raw bytes, so tests can seed the file and then check exactly what the store
 * left behind. The cases cover where the file lives, round trips, a table of reads with defaults,
 * and merging with writes made by others meanwhile. They also cover waiting on another holder of
 * the file lock, and files or folders the store must leave untouched.
 */
#include "TxSettingsStore.h"

#include "DataFileLock.h"
#include "TestSupport.h"
#include "TxIniFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

class SettingsStore : public ::testing::Test
{
protected:
    // Only builds the path: nothing creates the Quorvane folder until writeSettings or the store
    // itself writes, so an unseeded test starts with neither folder nor file.
    std::string fileName() const { return m_dir.filePath("Quorvane/registry.ini").toStdString(); }

    void writeSettings(const std::string &bytes)
    {
        // The folder is created first so writeFile has somewhere to put the seeded file.
        QDir(m_dir.path()).mkpath("Quorvane");
        writeFile(QString::fromStdString(fileName()), bytes);
    }

    std::string settingsBytes() const { return readFile(QString::fromStdString(fileName())); }

    // Each test gets a fresh folder, so no settings carry over between tests.
    QTemporaryDir m_dir;
};

TEST_F(SettingsStore, FileLivesInTheConfigFolder)
{
    // Expects the default file to be ~/.config/Quorvane/registry.ini under the test's home folder.
    EXPECT_EQ(SettingsFileName(),
              (TestSupport::homeFolder() + "/.config/Quorvane/registry.ini").toStdString());
}

TEST_F(SettingsStore, WritesReachTheFileAsKeyPathSectionsAndReadBack)
{
    {
        // No UpdateFile is called in this block, so the later byte checks rely on the store saving
        // its writes when it is destroyed.
        TSettingsStore store("Software\\Quorvane\\strativo", fileName());
        store.WriteInt("CompositeEdForm", "Left", 290);
        store.WriteInt("CompositeEdForm", "Top", -12);
        store.WriteFlag("CompositeEdForm", "Visible", true);
        store.WriteFlag("CompositeEdForm", "Hidden", false);
        // Reads see the store's own writes before it closes.
        EXPECT_EQ(store.ReadInt("CompositeEdForm", "Left", 0), 290);
    }
    {
        // This key path ends with a backslash; the header check below expects exactly one
        // backslash between path and section all the same.
        TSettingsStore store("Software\\Quorvane\\Common\\", fileName());
        store.WriteInt("CompositeEd", "LastLayer", 3);
    }
    // Read only after both stores are gone, so both sets of writes must be on disk.
    const std::string bytes = settingsBytes();
    EXPECT_NE(bytes.find("[Software\\Quorvane\\strativo\\CompositeEdForm]"), std::string::npos);
    EXPECT_NE(bytes.find("Left=290"), std::string::npos);
    EXPECT_NE(bytes.find("Top=-12"), std::string::npos);
    // Flags are stored as 1 and 0.
    EXPECT_NE(bytes.find("Visible=1"), std::string::npos);
    EXPECT_NE(bytes.find("Hidden=0"), std::string::npos);
    EXPECT_NE(bytes.find("[Software\\Quorvane\\Common\\CompositeEd]"), std::string::npos);

    // Key paths and names compare without regard to case, as registry keys do.
    const TSettingsStore store("SOFTWARE\\quorvane\\Strativo\\", fileName());
    // Path, section and key are all given in a different case from how they were written, and 290
    // must still be found.
    EXPECT_EQ(store.ReadInt("compositeedform", "LEFT", 0), 290);
    EXPECT_EQ(store.ReadInt("CompositeEdForm", "Top", 0), -12);
    EXPECT_TRUE(store.ReadFlag("CompositeEdForm", "Visible", false));
    EXPECT_FALSE(store.ReadFlag("CompositeEdForm", "Hidden", true));
}

// One table row: the same key is read once as an int and once as a flag, each with its own default
// and expected result.
struct ReadCase
{
    const char *name;
    std::string section;
    std::string key;
    int intDefault;
    int intResult;
    bool flagDefault;
    bool flagResult;
};

// Lets gtest print a failing row by its name rather than as raw bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

// A flag is true for any nonzero number, so 2 gives true and 0 gives false. Text, an empty value
// and 99999999999 (beyond int) all fall back to the default. The "" section reads the prefix
// itself, where Num does not live, so keys of the subsection W are not seen from its parent.
const ReadCase readCases[] = {
    {"NumberIsRead", "W", "Num", 7, 42, false, true},
    {"ZeroIsFalse", "W", "Zero", 7, 0, true, false},
    {"OtherNumberIsTrue", "W", "Two", 7, 2, false, true},
    {"NotANumberGivesDefault", "W", "Word", 7, 7, true, true},
    {"NotANumberGivesDefaultFalse", "W", "Word", 7, 7, false, false},
    {"EmptyValueGivesDefault", "W", "Empty", -5, -5, true, true},
    {"TooLargeGivesDefault", "W", "Huge", 9, 9, false, false},
    {"MissingKeyGivesDefault", "W", "Absent", 11, 11, true, true},
    {"MissingSectionGivesDefault", "Nowhere", "Num", 13, 13, false, false},
    {"SubkeyIsNotItsParent", "", "Num", 17, 17, false, false},
};

class StoreReads : public SettingsStore, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(StoreReads, GiveValueOrDefault)
{
    // The seed uses CRLF line endings and holds one section under the prefix plus W.
    writeSettings("[Software\\Quorvane\\W]\r\nNum=42\r\nZero=0\r\nTwo=2\r\nWord=left\r\n"
                  "Empty=\r\nHuge=99999999999\r\n");
    // This prefix has no trailing backslash, so section "W" maps to [Software\Quorvane\W].
    const TSettingsStore store("Software\\Quorvane", fileName());
    const ReadCase &c = GetParam();
    EXPECT_EQ(store.ReadInt(c.section, c.key, c.intDefault), c.intResult);
    EXPECT_EQ(store.ReadFlag(c.section, c.key, c.flagDefault), c.flagResult);
}

INSTANTIATE_TEST_SUITE_P(Values, StoreReads, ::testing::ValuesIn(readCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsStore, MissingFileGivesDefaultsAndIsNotCreatedByReading)
{
    {
        const TSettingsStore store("Software\\", fileName());
        // A missing file still counts as usable; only a damaged or blocked file does not.
        EXPECT_TRUE(store.IsUsable());
        EXPECT_EQ(store.ReadText("Quorvane", "company", "dflt"), "dflt");
        EXPECT_EQ(store.ReadInt("Quorvane", "n", 4), 4);
    }
    // Reading must not create the file (or its folder) as a side effect.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fileName())));
}

TEST_F(SettingsStore, ChangesOthersMadeMeanwhileAreKept)
{
    // first is opened before second writes, so first's view of the file is older than the disk.
    TSettingsStore first("Software\\Quorvane\\strativo", fileName());
    {
        TSettingsStore second("Software\\Quorvane\\Common", fileName());
        second.WriteInt("CompositeEd", "LastLayer", 5);
    }
    first.WriteInt("SelectSectionForm", "Left", 10);
    // UpdateFile must merge second's LastLayer rather than overwrite the file with first's older
    // view; true means it saved.
    ASSERT_TRUE(first.UpdateFile());

    const TSettingsStore check("Software\\Quorvane", fileName());
    // Section names relative to the prefix may themselves contain backslashes.
    EXPECT_EQ(check.ReadInt("Common\\CompositeEd", "LastLayer", 0), 5);
    EXPECT_EQ(check.ReadInt("strativo\\SelectSectionForm", "Left", 0), 10);
}

TEST_F(SettingsStore, WriteWaitsForAnotherProgramThatIsChangingTheFile)
{
    writeSettings("[Software\\Quorvane\\strativo\\A]\r\nLeft=1\r\n");
    // Another program reads the file under its lock, and writes it back a moment later with its
    // own change: a write that did not wait for it would be lost.
    DataFileLock other(fileName());
    // The lock is held before the store exists, so the store's save cannot start until the thread
    // releases it.
    ASSERT_EQ(other.TryAcquire(), DataFileLock::Result::Acquired);
    // Loaded while the lock is held, so this copy lacks anything the store writes; if the store
    // saved first, Flush would overwrite that.
    TMemIniFile file(fileName());
    // The thread writes, flushes and only then releases, 300 ms later. The store must block for
    // that long and save on top of the result.
    std::thread otherProgram([&file, &other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        file.WriteText("Software\\Quorvane\\Common\\CompositeEd", "LastLayer", "5");
        file.Flush();
        other.Release();
    });
    {
        TSettingsStore store("Software\\Quorvane\\strativo", fileName());
        store.WriteInt("B", "Top", 2);
        EXPECT_TRUE(store.UpdateFile());
    }
    otherProgram.join();

    const TSettingsStore check("Software\\Quorvane", fileName());
    EXPECT_EQ(check.ReadInt("strativo\\A", "Left", 0), 1);
    EXPECT_EQ(check.ReadInt("strativo\\B", "Top", 0), 2);
    EXPECT_EQ(check.ReadInt("Common\\CompositeEd", "LastLayer", 0), 5);
    // Hidden files are listed too, so a lock file left next to the settings would fail this check.
    EXPECT_EQ(QDir(m_dir.filePath("Quorvane")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"registry.ini"}))
        << "no lock file left";
}

// Settings files the store must not use, and must never overwrite.
struct UnusableCase
{
    const char *name;
    // Builds the bad entry at the given path; the fixture has already created the parent folder.
    std::function<void(const std::string &fileName)> make;
};

void PrintTo(const UnusableCase &c, std::ostream *os)
{
    *os << c.name;
}

const UnusableCase unusableCases[] = {
    {"FolderInPlaceOfFile", [](const std::string &f) { QDir().mkpath(QString::fromStdString(f)); }},
    {"ZeroFilledAfterCrash",
     [](const std::string &f) {
         // Valid text followed by 64 NUL bytes.
         writeFile(QString::fromStdString(f),
                   "[Software\\Quorvane\\strativo\\F]\r\nLeft=3\r\n" + std::string(64, '\0'));
     }},
    {"BinaryGarbage",
     [](const std::string &f) {
         std::string bytes;
         // Every byte value 0 to 255 once, NUL and control bytes included.
         for (int i = 0; i < 256; ++i)
             bytes += char(i);
         writeFile(QString::fromStdString(f), bytes);
     }},
};

class UnusableSettingsFile : public SettingsStore,
                             public ::testing::WithParamInterface<UnusableCase>
{
};

TEST_P(UnusableSettingsFile, GivesDefaultsAndIsLeftUntouched)
{
    // Created here because the make functions that use writeFile do not create the folder.
    QDir(m_dir.path()).mkpath("Quorvane");
    GetParam().make(fileName());
    // Snapshot to prove later that neither the writes nor the store's destruction touched the
    // file.
    const std::string before = settingsBytes();
    {
        TSettingsStore store("Software\\Quorvane\\strativo", fileName());
        // An unusable store answers every read with its default and fails every save.
        EXPECT_FALSE(store.IsUsable());
        EXPECT_EQ(store.ReadInt("F", "Left", 77), 77);
        EXPECT_TRUE(store.ReadFlag("F", "Visible", true));
        store.WriteInt("F", "Left", 1);
        store.WriteFlag("F", "Visible", false);
        // The writes above are dropped and UpdateFile reports failure.
        EXPECT_FALSE(store.UpdateFile());
    }
    EXPECT_EQ(settingsBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableSettingsFile, ::testing::ValuesIn(unusableCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsStore, WriteThatCannotReachTheDiskIsDroppedQuietly)
{
    // A file where the settings folder should be: the settings file can never be created.
    writeFile(m_dir.filePath("Quorvane"), "in the way");
    {
        TSettingsStore store("Software\\Quorvane\\strativo", fileName());
        store.WriteInt("F", "Left", 1);
        // The write is still visible in memory even though it can never be saved.
        EXPECT_EQ(store.ReadInt("F", "Left", 0), 1);
        EXPECT_FALSE(store.UpdateFile());
    }
    // The file blocking the folder keeps its contents.
    EXPECT_EQ(readFile(m_dir.filePath("Quorvane")), "in the way");
}

} // namespace
