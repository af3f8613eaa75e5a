#include "TxMergeINI.h"

#include "DataFileLock.h"
#include "FileIO.h"
#include "IniText.h"
#include "PrivateProfile.h"
#include "TxIniFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <iostream>

namespace {

const char *const DataFilesSection = "Data files";

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Values compare without regard to the case of ASCII letters only.
bool sameAsciiText(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    }
    return true;
}

// Section and key names compare as the INI files compare them (IniText's case folding): a name
// that counted as new here but as existing there would overwrite user data.
bool containsName(const std::vector<std::string> &names, const std::string &name)
{
    for (const std::string &candidate : names) {
        if (IniText::equalsIgnoreCase(candidate, name))
            return true;
    }
    return false;
}

QString qPath(const std::string &path)
{
    return QString::fromStdString(path);
}

bool fileExists(const std::string &path)
{
    return !path.empty() && QFileInfo(qPath(path)).isFile();
}

// Both paths name one existing file (also through links or "..").
bool sameFile(const std::string &a, const std::string &b)
{
    const QString canonical = QFileInfo(qPath(a)).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(qPath(b)).canonicalFilePath();
}

// A folder of the configuration file: an absolute one as it is, a relative one from the
// configuration file's own folder (the program's), as the install writes the tree's own folders
// so that a copied or moved tree merges its own data. The value is a folder to which the key is
// appended as it stands, so its final separator (or the lack of it) is kept.
std::string resolveFolder(const std::string &field, const std::string &configFile)
{
    if (field.empty() || field.front() == '/')
        return field;
    const QString base = QFileInfo(qPath(configFile)).absolutePath();
    std::string folder = QDir::cleanPath(base + '/' + qPath(field)).toStdString();
    if (field.back() == '/' && folder.back() != '/')
        folder += '/';
    return folder;
}

void report(const std::string &message)
{
    std::cerr << "strativo: install-data merge: " << message << std::endl;
}

// Copies a file so that the target is either the complete copy or what it was before: the copy
// is written to a temporary file beside the target, renamed into place and read back to check
// it. The last-write time goes with the copy. Creates the target's folder when missing. Returns
// an empty text on success, else what went wrong.
std::string copyFileWhole(const std::string &source, const std::string &target)
{
    FileIO::FileBytes bytes;
    if (const int err = FileIO::readFile(source, bytes))
        return "cannot read " + source + ": " + FileIO::errorText(err);
    const QDateTime written = QFileInfo(qPath(source)).lastModified();

    if (!QDir().mkpath(QFileInfo(qPath(target)).absolutePath()))
        return "cannot create the folder of " + target;
    if (const int err = FileIO::writeFileAtomic(target, bytes.view()))
        return "cannot write " + target + ": " + FileIO::errorText(err);

    FileIO::FileBytes copied;
    if (FileIO::readFile(target, copied) != 0 || copied.view() != bytes.view())
        return "the copy " + target + " does not match " + source;
    // The time only matters for the equal-time test at a later start; a copy without it is
    // still a good copy.
    QFile check(qPath(target));
    if (check.open(QIODevice::ReadOnly))
        check.setFileTime(written, QFileDevice::FileModificationTime);
    return {};
}

// The section's lines as TIniFile::ListLines lists them, but with every value whole: the lines go
// into the user's file, where a value cut to what ListLines delivers would be data lost.
void listWholeLines(const TIniFile &ini, const std::string &section, std::vector<std::string> &list)
{
    list.clear();
    if (IniText::trim(section).empty())
        return;
    for (auto &[key, value] :
         PrivateProfile::GetSectionEntries(ini.FileName(), section, std::string::npos))
        list.push_back(key + "=" + value);
}

// Deletes an install copy; a failed deletion is ignored: the file is then simply offered again
// at the next start.
void deleteFile(const std::string &path)
{
    QFile::remove(qPath(path));
}

// Beside the backup while a merge of one install copy is unfinished ("Decide later"): the
// install copy's content hash. A later start that merges the same copy again keeps the backup,
// which must go on holding the user's file as it was before that copy's first merge, not the
// half-merged file. The content, not the file times, tells copies apart: installs keep times.
std::string pendingMarkerPath(const std::string &userPath)
{
    return ChangeFileExt(userPath, ".bak") + ".pending";
}

// The install copy's content hash in hex; empty when it cannot be read.
std::string contentHash(const std::string &path)
{
    FileIO::FileBytes bytes;
    if (FileIO::readFile(path, bytes) != 0)
        return {};
    const std::string_view view = bytes.view();
    return QCryptographicHash::hash(QByteArrayView(view.data(), qsizetype(view.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Whether the backup beside the user file already holds the file as it was before an earlier,
// unfinished merge of the install copy with this hash.
bool backupOfPendingMerge(const std::string &userPath, const std::string &hash)
{
    if (hash.empty() || !fileExists(ChangeFileExt(userPath, ".bak")))
        return false;
    FileIO::FileBytes recorded;
    if (FileIO::readFile(pendingMarkerPath(userPath), recorded) != 0)
        return false;
    return IniText::trim(recorded.view()) == hash;
}

void forgetPendingMerge(const std::string &userPath)
{
    const QString marker = qPath(pendingMarkerPath(userPath));
    if (QFileInfo::exists(marker) && !QFile::remove(marker))
        report("cannot remove " + marker.toStdString());
}

} // namespace

std::vector<std::string> SplitDataFileFields(const std::string &value)
{
    std::vector<std::string> fields;
    const std::string text(IniText::trim(value));
    size_t pos = 0;
    for (;;) {
        const size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            break;
        fields.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
        while (pos < text.size() && IniText::isBlank(text[pos]))
            ++pos;
    }
    std::string last(IniText::trim(std::string_view(text).substr(pos)));
    if (!last.empty())
        fields.push_back(std::move(last));
    return fields;
}

std::string ChangeFileExt(const std::string &path, const std::string &ext)
{
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        return path + ext;
    return path.substr(0, dot) + ext;
}

std::int64_t FileWriteStamp(const std::string &path)
{
    const QFileInfo info(qPath(path));
    if (!info.exists())
        return -1;
    const QDateTime local = info.lastModified().toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // The packed stamp of the original file system: date, hours, minutes and seconds halved.
    std::int64_t stamp = date.year();
    stamp = stamp * 16 + date.month();
    stamp = stamp * 32 + date.day();
    stamp = stamp * 32 + time.hour();
    stamp = stamp * 64 + time.minute();
    stamp = stamp * 32 + time.second() / 2;
    return stamp;
}

TIniFileMerger::TIniFileMerger(std::string configFile, TConfirmerFactory makeConfirmer,
                               TMergeNotifier notify)
    : m_configFile(std::move(configFile)), m_makeConfirmer(std::move(makeConfirmer)),
      m_notify(std::move(notify))
{}

TIniFileMerger::~TIniFileMerger() = default;

void TIniFileMerger::ReadDataFiles()
{
    const QFileInfo configInfo(qPath(m_configFile));
    if (configInfo.exists() && !configInfo.isFile()) {
        report(m_configFile + " is not a file but a folder or a device; nothing is merged");
        return;
    }
    {
        TPowerIniFile config(m_configFile);
        std::vector<std::string> keys;
        config.ListKeys(DataFilesSection, keys);
        for (const std::string &key : keys) {
            const std::string value = config.ReadText(DataFilesSection, key, "");
            const std::vector<std::string> fields = SplitDataFileFields(value);
            if (fields.size() < 2) {
                // Without both folders there is nothing to merge from or into.
                report("entry \"" + key + "=" + value + "\" of [" + DataFilesSection + "] in "
                       + m_configFile + " names no install folder; skipped");
                continue;
            }
            m_userPaths.push_back(resolveFolder(fields[0], m_configFile) + key);
            m_installPaths.push_back(resolveFolder(fields[1], m_configFile) + key);
            m_thirdFields.push_back(fields.size() > 2 ? fields[2] : std::string());
        }
    }

    const auto deadline = std::chrono::steady_clock::now() + LockWait;
    m_locks.resize(m_userPaths.size());
    m_leftAlone.assign(m_userPaths.size(), false);
    for (size_t i = 0; i < m_userPaths.size(); ++i) {
        const std::string &userPath = m_userPaths[i];
        // Without an install copy there is nothing to merge, and no other program is merging
        // this file: a merge deletes the install copy only once it has finished.
        if (fileExists(m_installPaths[i])
            && std::find(m_userPaths.begin(), m_userPaths.begin() + std::ptrdiff_t(i), userPath)
                   == m_userPaths.begin() + std::ptrdiff_t(i)) {
            // The lock goes beside the file: at the first start its folder is still to be made.
            QDir().mkpath(QFileInfo(qPath(userPath)).absolutePath());
            auto lock = std::make_unique<DataFileLock>(userPath);
            const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                                       std::chrono::steady_clock::duration::zero());
            switch (lock->Acquire(std::chrono::duration_cast<std::chrono::milliseconds>(left))) {
            case DataFileLock::Result::Acquired:
                m_locks[i] = std::move(lock);
                break;
            case DataFileLock::Result::Busy: {
                const std::string holder = lock->Holder();
                m_leftAlone[i] = true;
                m_notices.push_back("Another copy of Strativo"
                                    + (holder.empty() ? std::string() : " (" + holder + ")")
                                    + " is bringing install data into " + userPath
                                    + ". This copy leaves that file to it and starts without "
                                      "merging it.");
                report(m_notices.back());
                continue;
            }
            case DataFileLock::Result::Failed:
                // A folder we may not write: the merge's own writes will say what is wrong.
                report("cannot lock " + userPath + " (" + FileIO::errorText(lock->Error())
                       + "); merging it without the lock");
                break;
            }
        }
    }
}

void TIniFileMerger::MergeDataFiles()
{
    for (size_t i = m_userPaths.size(); i-- > 0;) {
        const std::string &userPath = m_userPaths[i];
        const std::string &installPath = m_installPaths[i];
        // Whatever way this file's merge ends, its lock goes with it.
        struct Unlock
        {
            std::unique_ptr<DataFileLock> *lock;
            ~Unlock()
            {
                if (lock)
                    lock->reset();
            }
        } unlock{i < m_locks.size() ? &m_locks[i] : nullptr};
        if (i < m_leftAlone.size() && m_leftAlone[i])
            continue;
        if (!fileExists(installPath))
            continue;
        if (sameFile(userPath, installPath)) {
            // Its times are equal, so it would be deleted as a spent install copy.
            report(userPath + " is listed as its own install copy; left alone");
            continue;
        }
        if (!fileExists(userPath)) {
            const std::string error = copyFileWhole(installPath, userPath);
            if (error.empty()) {
                deleteFile(installPath);
                forgetPendingMerge(userPath);
            } else {
                report("install copy kept: " + error);
            }
        } else if (FileWriteStamp(userPath) == FileWriteStamp(installPath)) {
            deleteFile(installPath);
            forgetPendingMerge(userPath);
        } else {
            // Taken here, under the lock and only by the program that merges, so that it holds
            // the file as this merge found it: a program started beside this one finds the
            // install copy gone once the merge is done, and makes no backup of the result. A
            // merge of this same install copy left for later already has its backup.
            const std::string hash = contentHash(installPath);
            if (!backupOfPendingMerge(userPath, hash)) {
                const std::string backup = ChangeFileExt(userPath, ".bak");
                std::string error = copyFileWhole(userPath, backup);
                if (error.empty() && !hash.empty()) {
                    if (const int err
                        = FileIO::writeFileAtomic(pendingMarkerPath(userPath), hash + "\n"))
                        error
                            = "cannot record the backup's install copy: " + FileIO::errorText(err);
                }
                if (!error.empty())
                    report("backup failed: " + error);
            }
            MergeFile(userPath, installPath, m_thirdFields[i]);
            if (!m_later)
                forgetPendingMerge(userPath);
        }
    }
    if (!m_notices.empty() && m_notify) {
        std::string message;
        for (const std::string &notice : m_notices)
            message += (message.empty() ? "" : "\n\n") + notice;
        m_notices.clear();
        m_notify(message);
    }
}

void TIniFileMerger::MergeFile(const std::string &userPath, const std::string &installPath,
                               const std::string & /*thirdField*/)
{
    // Whatever way this ends, the file objects and the dialog go with it.
    struct FileInHand
    {
        TIniFileMerger &merger;
        ~FileInHand()
        {
            merger.m_dialog.reset();
            merger.m_installIni.reset();
            merger.m_userIni.reset();
        }
    } fileInHand{*this};

    m_userPath = userPath;
    m_userIni = std::make_unique<TwIniFile>(userPath);
    m_installIni = std::make_unique<TwIniFile>(installPath);
    std::vector<std::string> userSections;
    std::vector<std::string> installSections;
    m_userIni->ListSections(userSections);
    m_installIni->ListSections(installSections);
    m_later = false;
    m_acceptAll = false;
    m_dialog.reset();

    std::vector<std::string> lines;
    std::vector<std::string> userKeys;
    std::vector<std::string> installKeys;
    for (const std::string &section : installSections) {
        if (m_later)
            break;
        if (!containsName(userSections, section)) {
            listWholeLines(*m_installIni, section, lines);
            m_userIni->WriteLines(section, lines);
            continue;
        }
        m_userIni->ListKeys(section, userKeys);
        m_installIni->ListKeys(section, installKeys);
        bool differs = false;
        for (const std::string &key : installKeys) {
            const std::string installValue = m_installIni->ReadText(section, key, "");
            if (!containsName(userKeys, key)
                || !sameAsciiText(m_userIni->ReadText(section, key, ""), installValue)) {
                differs = true;
                break;
            }
        }
        if (differs)
            ConfirmSection(section);
    }

    m_userIni->Flush();
    m_userIni.reset();
    m_installIni.reset();
    if (!m_later)
        deleteFile(installPath);
}

void TIniFileMerger::ConfirmSection(const std::string &section)
{
    if (!m_dialog && m_makeConfirmer)
        m_dialog = m_makeConfirmer();
    if (!m_dialog) {
        report("no one to ask about [" + section + "] of " + m_userPath
               + "; the file is merged again at the next start");
        m_later = true;
        return;
    }
    if (m_acceptAll) {
        ReplaceSection(section);
        return;
    }

    const std::string header = "[" + section + "]";
    std::vector<std::string> lines;
    std::vector<std::string> userLines{header};
    m_userIni->ListLines(section, lines);
    userLines.insert(userLines.end(), lines.begin(), lines.end());
    std::vector<std::string> installLines{header};
    listWholeLines(*m_installIni, section, lines);
    installLines.insert(installLines.end(), lines.begin(), lines.end());
    const std::string caption
        = "Install notice: " + QFileInfo(qPath(m_userPath)).fileName().toStdString();

    switch (m_dialog->Confirm(caption, userLines, installLines)) {
    case TMergeChoice::mcUseInstall:
        ReplaceSection(section);
        break;
    case TMergeChoice::mcDecideLater:
        m_later = true;
        break;
    case TMergeChoice::mcAcceptAll:
        ReplaceSection(section);
        m_acceptAll = true;
        break;
    case TMergeChoice::mcKeepUser:
        break;
    }
}

void TIniFileMerger::ReplaceSection(const std::string &section)
{
    std::vector<std::string> lines;
    listWholeLines(*m_installIni, section, lines);
    if (lines.empty()) {
        // The install section was there when it was compared; replacing the user's section by
        // nothing now would lose it.
        report("[" + section + "] has gone from the install copy of " + m_userPath
               + "; the user's section is kept");
        return;
    }
    m_userIni->ReplaceLines(section, lines);
}

void RunInstallDataMerge(const std::string &programFile, TConfirmerFactory makeConfirmer,
                         TMergeNotifier notify)
{
    TIniFileMerger merger(ChangeFileExt(programFile, ".ini"), std::move(makeConfirmer),
                          std::move(notify));
    merger.ReadDataFiles();
    merger.MergeDataFiles();
}
