#include "TxSettingsStore.h"

#include "DataFileLock.h"
#include "FileIO.h"
#include "IniText.h"
#include "TxIniFiles.h"

#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

enum class FileState { Missing, Readable, Unusable };

// Whether the settings file can be used: it is missing, or a regular file that opens and holds
// no NUL byte (text never does; zero-filled blocks are what a crash leaves behind).
FileState probe(const std::string &fileName)
{
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return FileState::Missing;
    if (error || status.type() != std::filesystem::file_type::regular)
        return FileState::Unusable;
    FileIO::FileBytes bytes;
    if (FileIO::readFile(fileName, bytes) != 0
        || bytes.view().find('\0') != std::string_view::npos)
        return FileState::Unusable;
    return FileState::Readable;
}

} // namespace

std::string SettingsFileName()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.toStdString() + "/Quorvane/registry.ini";
}

TSettingsStore::TSettingsStore(const std::string &keyPath)
    : TSettingsStore(keyPath, SettingsFileName())
{}

TSettingsStore::TSettingsStore(const std::string &keyPath, const std::string &fileName)
    : m_keyPath(keyPath), m_fileName(fileName)
{
    switch (probe(m_fileName)) {
    case FileState::Missing:
        break;
    case FileState::Readable:
        try {
            m_ini = std::make_unique<TMemIniFile>(m_fileName);
        } catch (const std::runtime_error &) {
            // The file went away or became unreadable since the probe: treat it as unusable.
            m_usable = false;
        }
        break;
    case FileState::Unusable:
        m_usable = false;
        break;
    }
}

TSettingsStore::~TSettingsStore()
{
    // A settings write that fails is not reported: the program carries on with what it has.
    if (!m_changes.empty())
        UpdateFile();
}

std::string TSettingsStore::SectionPath(const std::string &section) const
{
    std::string path = m_keyPath;
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    if (section.empty())
        return path;
    return path.empty() ? section : path + '\\' + section;
}

std::string TSettingsStore::ReadText(const std::string &section, const std::string &key,
                                     const std::string &defaultValue) const
{
    if (!m_ini)
        return defaultValue;
    return m_ini->ReadText(SectionPath(section), key, defaultValue);
}

int TSettingsStore::ReadInt(const std::string &section, const std::string &key,
                            int defaultValue) const
{
    if (!m_ini)
        return defaultValue;
    return m_ini->ReadInt(SectionPath(section), key, defaultValue);
}

bool TSettingsStore::ReadFlag(const std::string &section, const std::string &key,
                              bool defaultValue) const
{
    return ReadInt(section, key, defaultValue ? 1 : 0) != 0;
}

void TSettingsStore::WriteInt(const std::string &section, const std::string &key, int value)
{
    Write(section, key, std::to_string(value));
}

void TSettingsStore::WriteFlag(const std::string &section, const std::string &key, bool value)
{
    Write(section, key, value ? "1" : "0");
}

void TSettingsStore::Write(const std::string &section, const std::string &key,
                           const std::string &value)
{
    if (!m_usable)
        return;
    // The file is read afresh when the changes are written, so an empty copy will do here.
    if (!m_ini)
        m_ini = std::make_unique<TMemIniFile>(std::string());
    std::string path = SectionPath(section);
    m_ini->WriteText(path, key, value);
    m_changes.push_back({std::move(path), key, value});
}

bool TSettingsStore::UpdateFile()
{
    if (!m_usable)
        return false;
    if (m_changes.empty())
        return true;
    if (probe(m_fileName) == FileState::Unusable)
        return false;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_fileName).parent_path(), error);
    // Two programs that close windows at once each read the file afresh and write it back; the
    // lock keeps one from writing over what the other wrote in between. A holder that keeps it
    // longer than a moment does not stop this write, nor does a lock that cannot be made.
    DataFileLock lock(m_fileName);
    lock.Acquire(std::chrono::seconds(2));
    try {
        TMemIniFile fresh(m_fileName);
        for (const Change &c : m_changes)
            fresh.WriteText(c.section, c.key, c.value);
        fresh.Flush();
    } catch (const std::runtime_error &) {
        return false;
    }
    m_changes.clear();
    return true;
}
