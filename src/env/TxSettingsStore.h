#pragma once

// The settings store: registry-style keys kept in one INI file,
// $XDG_CONFIG_HOME/Quorvane/registry.ini. A store object is opened on a key path; a "section" is
// a subkey below it and a "key" a named value in that subkey, so each subkey is one INI section
// named by its full key path, e.g. [Software\Quorvane\strativo\CompositeEdForm].
//
// The store never gets in the program's way: missing or unreadable values give the caller's
// default, a settings file that cannot be read (or holds NUL bytes, the mark of a file damaged
// by a crash) is left untouched and gives defaults throughout, and a failed write is dropped.

#include <memory>
#include <string>
#include <vector>

class TMemIniFile;

// Full path of the settings file.
std::string SettingsFileName();

class TSettingsStore
{
public:
    // Opens the store on a key path such as "Software\" or "Software\Quorvane\strativo".
    explicit TSettingsStore(const std::string &keyPath);
    TSettingsStore(const std::string &keyPath, const std::string &fileName);
    // Writes the changes made through this object, if any.
    ~TSettingsStore();

    TSettingsStore(const TSettingsStore &) = delete;
    TSettingsStore &operator=(const TSettingsStore &) = delete;

    std::string ReadText(const std::string &section, const std::string &key,
                         const std::string &defaultValue) const;
    // A value that is not a number gives the default.
    int ReadInt(const std::string &section, const std::string &key, int defaultValue) const;
    // Stored as "0" or "1"; any other number counts as true, anything else gives the default.
    bool ReadFlag(const std::string &section, const std::string &key, bool defaultValue) const;

    void WriteInt(const std::string &section, const std::string &key, int value);
    void WriteFlag(const std::string &section, const std::string &key, bool value);

    // Writes the changes made so far to the file, replacing it atomically. The file is read
    // afresh first, so that values others wrote since this store was opened are kept. Gives
    // false when nothing could be written (the file unreadable, damaged or not writable).
    bool UpdateFile();

    // False when the settings file exists but could not be read or is damaged; the store then
    // gives defaults and never writes.
    bool IsUsable() const { return m_usable; }

    // The INI section that holds the values of a subkey.
    std::string SectionPath(const std::string &section) const;

private:
    struct Change
    {
        std::string section;
        std::string key;
        std::string value;
    };

    void Write(const std::string &section, const std::string &key, const std::string &value);

    std::string m_keyPath;
    std::string m_fileName;
    bool m_usable = true;
    std::unique_ptr<TMemIniFile> m_ini; // null when the file is missing or unusable
    std::vector<Change> m_changes;
};
