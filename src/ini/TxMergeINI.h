#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DataFileLock;
class TwIniFile;

// The user's answer about one section whose install version differs from the user's.
enum class TMergeChoice : std::uint8_t {
    mcKeepUser = 0,    // keep the user's section as it is
    mcUseInstall = 1,  // replace the user's section by the install section
    mcDecideLater = 2, // stop here; the file is offered again at the next start
    mcAcceptAll = 3,   // replace this and every later differing section of the file
};

// Asks the user about one differing section. The real one is the install notice dialog; one
// confirmer serves one file and remembers its last answer between sections.
class TSectionConfirmer
{
public:
    virtual ~TSectionConfirmer() = default;

    // caption is "Install notice: " and the user file's name; each list of lines starts with
    // the "[section]" header.
    virtual TMergeChoice Confirm(const std::string &caption,
                                 const std::vector<std::string> &userLines,
                                 const std::vector<std::string> &installLines)
        = 0;
};

// Makes the confirmer of one file, when the file first needs one. Without a confirmer (an empty
// factory, or one that gives none) a differing section is left for the next start, as if the
// user had chosen "Decide later".
using TConfirmerFactory = std::function<std::unique_ptr<TSectionConfirmer>()>;

// Tells the user what the merge left alone and why (another program merging the same file); the
// text is also written to standard error.
using TMergeNotifier = std::function<void(const std::string &message)>;

// Brings the install copies of the data files into the user's copies (each entry of "Data
// files" names the user's folder and the install folder; a relative folder is taken from the
// configuration file's folder, so that a tree installed with relative folders can be copied or
// moved and uses its own data): new sections are added
// silently, differing sections are put to the user, and a user file is backed up to its ".bak"
// just before a merge changes it (a start with nothing to merge leaves the backup alone, so
// that it keeps the file as it was before the last merge; a start that takes up again a merge
// of the same install copy left for later keeps it too, recorded by the copy's content hash in
// "<name>.bak.pending" until that merge is done). Driven by the "Data files" section of the
// program's configuration file. Install lines go into the user's file with their values whole, not
// cut as TIniFile's reads cut them.
//
// Two programs started together would merge the same file at once and undo each other's
// answers, and the second would back up what the first had merged. So each user file with an
// install copy waiting is locked (DataFileLock) from the reading of the list to the end of its
// merge, and is backed up under that lock; a program that cannot get the lock within a few seconds
// leaves that file alone (no backup, no merge: the other program is doing both) and says so through
// the notifier.
class TIniFileMerger
{
public:
    // How long ReadDataFiles waits in all for the locks other programs hold.
    static constexpr std::chrono::milliseconds LockWait{5000};

    // configFile is the configuration file to read; the factory makes the install notice
    // dialog (or a stand-in for it).
    TIniFileMerger(std::string configFile, TConfirmerFactory makeConfirmer,
                   TMergeNotifier notify = {});
    ~TIniFileMerger();
    TIniFileMerger(const TIniFileMerger &) = delete;
    TIniFileMerger &operator=(const TIniFileMerger &) = delete;

    // Reads the data file list and locks each user file that has an install copy waiting. A
    // configuration file that is a folder (or anything but a file) lists nothing.
    void ReadDataFiles();
    // Merges the listed files, the last listed first, each one backed up to its ".bak" before
    // MergeFile changes it, releasing each one's lock after it; then tells the user what was
    // left alone.
    void MergeDataFiles();
    // Merges one install copy into one user copy; thirdField is accepted and ignored.
    void MergeFile(const std::string &userPath, const std::string &installPath,
                   const std::string &thirdField = {});

    const std::vector<std::string> &UserPaths() const { return m_userPaths; }
    const std::vector<std::string> &InstallPaths() const { return m_installPaths; }
    const std::vector<std::string> &ThirdFields() const { return m_thirdFields; }

private:
    void ConfirmSection(const std::string &section);
    void ReplaceSection(const std::string &section);

    std::string m_configFile;
    TConfirmerFactory m_makeConfirmer;
    std::vector<std::string> m_userPaths;
    std::vector<std::string> m_installPaths;
    std::vector<std::string> m_thirdFields;
    // Per entry: its lock, held from ReadDataFiles to the end of its merge, and whether this
    // program leaves it alone.
    std::vector<std::unique_ptr<DataFileLock>> m_locks;
    std::vector<bool> m_leftAlone;
    TMergeNotifier m_notify;
    std::vector<std::string> m_notices;

    // The file in hand during MergeFile.
    std::string m_userPath;
    std::unique_ptr<TwIniFile> m_userIni;
    std::unique_ptr<TwIniFile> m_installIni;
    std::unique_ptr<TSectionConfirmer> m_dialog;
    bool m_later = false;
    bool m_acceptAll = false;
};

// Splits a "Data files" value into its fields: the value is trimmed, blanks after each comma
// are dropped, blanks before a comma stay, and an empty last field is not a field.
std::vector<std::string> SplitDataFileFields(const std::string &value);

// The path with the extension of its file name replaced by ext (which includes the dot).
std::string ChangeFileExt(const std::string &path, const std::string &ext);

// The last-write time of a file in local time at the 2-second resolution of the file system
// the data files come from; -1 for a missing file. Two files count as written at the same time
// when these are equal.
std::int64_t FileWriteStamp(const std::string &path);

// The start-up step: reads the configuration file beside the program (the program file's path
// with the extension ".ini") and runs the merge, asking through the confirmers the factory makes
// (the start-up gives the install notice dialog). A refused write to a user file propagates as
// EIniFileException.
void RunInstallDataMerge(const std::string &programFile, TConfirmerFactory makeConfirmer,
                         TMergeNotifier notify = {});
