// TIniFile and TwIniFile: INI files worked on directly on disk, through the profile routines.

#include "TxIniFiles.h"

#include "IniText.h"
#include "IniWriteChecks.h"
#include "PrivateProfile.h"

namespace {

using IniText::trim;
using IniWriteChecks::checkProfileEntry;

[[noreturn]] void throwUnableToWrite(const std::string &fileName)
{
    throw EIniFileException("Unable to write to " + fileName);
}

} // namespace

// ================================================================================================
// TIniFile

TIniFile::TIniFile(const std::string &fileName) : TCustomIniFile(fileName)
{}

// Flush hands over to PrivateProfile::Flush, which has nothing to do because every change is
// already on disk when its call returns.
TIniFile::~TIniFile()
{
    Flush();
}

std::string TIniFile::ReadText(const std::string &section, const std::string &key,
                               const std::string &def)
{
    // A blank section or key reads the default without opening the file, so such a name can never
    // match a trimmed name in the file.
    if (trim(section).empty() || trim(key).empty())
        return def;
    return PrivateProfile::GetString(FileName(), section, key, def);
}

void TIniFile::WriteText(const std::string &section, const std::string &key,
                         const std::string &value)
{
    // The checks raise before the rewrite is attempted, so a refused entry leaves the file as it
    // was.
    checkProfileEntry(FileName(), section, key, value);
    if (!PrivateProfile::WriteString(FileName(), section, key, value))
        throwUnableToWrite(FileName());
}

void TIniFile::ListKeys(const std::string &section, std::vector<std::string> &list)
{
    // With a blank section the list keeps whatever the caller passed in; ListLines below clears
    // first and so gives an empty list instead.
    if (trim(section).empty())
        return;
    list = PrivateProfile::GetKeyNames(FileName(), section);
}

void TIniFile::ListSections(std::vector<std::string> &list)
{
    list = PrivateProfile::GetSectionNames(FileName());
}

void TIniFile::ListLines(const std::string &section, std::vector<std::string> &list)
{
    list.clear();
    if (trim(section).empty())
        return;
    // One pass over the section; each value comes cut to MaxValueLength, as GetString would
    // deliver it.
    for (const auto &[key, value] : PrivateProfile::GetSectionEntries(FileName(), section))
        list.push_back(key + "=" + value);
}

void TIniFile::RemoveSection(const std::string &section)
{
    if (!PrivateProfile::DeleteSection(FileName(), section))
        throwUnableToWrite(FileName());
}

void TIniFile::RemoveKey(const std::string &section, const std::string &key)
{
    // A refused key removal is ignored, as the interface promises.
    PrivateProfile::DeleteKey(FileName(), section, key);
}

void TIniFile::Flush()
{
    PrivateProfile::Flush(FileName());
}

namespace {

// The name=value lines as entries for the profile routines, checked before anything is written.
// Lines without "=" or with a blank name are left out: the routines could not find them again.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string &fileName,
                                                           const std::string &section,
                                                           const std::vector<std::string> &lines)
{
    // Every line is checked before anything is returned, so one refused line throws before the
    // caller writes any entry. For example, the lines "a = 1", "note" and "=x" give just
    // ("a","1").
    std::vector<std::pair<std::string, std::string>> entries;
    std::string name, value;
    for (const std::string &line : lines) {
        if (!SplitNameValue(line, name, value) || name.empty())
            continue;
        checkProfileEntry(fileName, section, name, value);
        entries.emplace_back(name, value);
    }
    return entries;
}

} // namespace

void TwIniFile::WriteLines(const std::string &section, const std::vector<std::string> &lines)
{
    const auto entries = entriesOf(FileName(), section, lines);
    // Without entries the file is not rewritten, so an unwritable file raises nothing here.
    if (entries.empty())
        return;
    if (!PrivateProfile::WriteStrings(FileName(), section, entries))
        throwUnableToWrite(FileName());
}

void TwIniFile::ReplaceLines(const std::string &section, const std::vector<std::string> &lines)
{
    // Checking the section with key "k" and an empty value refuses a bad section name even when no
    // line yields an entry.
    checkProfileEntry(FileName(), section, "k", "");
    const auto entries = entriesOf(FileName(), section, lines);
    // An empty entry list still replaces the section, leaving its header with no key or bare
    // lines.
    if (!PrivateProfile::ReplaceSection(FileName(), section, entries))
        throwUnableToWrite(FileName());
}

void TwIniFile::ReplaceLinesAtEnd(const std::string &section, const std::vector<std::string> &lines)
{
    // This goes through the line splitting of ReplaceSectionsAtEnd; blank names are dropped later
    // by checkedSections.
    ReplaceSectionsAtEnd({{section, lines}});
}

namespace {

// The entries as the profile routines take them, checked before anything is written: each key and
// value trimmed as a line's, keys that are blank left out.
std::vector<PrivateProfile::SectionEntries>
checkedSections(const std::string &fileName,
                const std::vector<std::pair<std::string, TwIniFile::Entries>> &sections)
{
    std::vector<PrivateProfile::SectionEntries> all;
    all.reserve(sections.size());
    for (const auto &[section, entries] : sections) {
        // Each section name is checked before its entries, and all sections are checked before the
        // one rewrite, so any refusal writes nothing.
        checkProfileEntry(fileName, section, "k", "");
        PrivateProfile::SectionEntries checked{section, {}};
        checked.entries.reserve(entries.size());
        for (const auto &[key, value] : entries) {
            // Keys and values are trimmed as a line's would be, so (" k ", " v ") is stored as
            // ("k","v"), the same as the line " k = v ".
            std::string name(trim(key));
            if (name.empty())
                continue;
            std::string text(trim(value));
            checkProfileEntry(fileName, section, name, text);
            checked.entries.emplace_back(std::move(name), std::move(text));
        }
        all.push_back(std::move(checked));
    }
    return all;
}

} // namespace

void TwIniFile::ReplaceSectionsAtEnd(
    const std::vector<std::pair<std::string, std::vector<std::string>>> &sections)
{
    // Lines without "=" are no entries; the rest go as their keys and values.
    std::vector<std::pair<std::string, Entries>> split;
    split.reserve(sections.size());
    std::string name, value;
    for (const auto &[section, lines] : sections) {
        Entries entries;
        // SplitNameValue already trims both parts; entries with a blank name stay in the list here
        // and are dropped by checkedSections.
        for (const std::string &line : lines)
            if (SplitNameValue(line, name, value))
                entries.emplace_back(name, value);
        split.emplace_back(section, std::move(entries));
    }
    ReplaceSectionEntriesAtEnd(split);
}

void TwIniFile::ReplaceSectionEntriesAtEnd(
    const std::vector<std::pair<std::string, Entries>> &sections)
{
    if (!PrivateProfile::ReplaceSectionsAtEnd(FileName(), checkedSections(FileName(), sections)))
        throwUnableToWrite(FileName());
}

void TwIniFile::ReplaceSectionEntriesAtEnd(
    const PrivateProfile::Snapshot &read,
    const std::vector<std::pair<std::string, Entries>> &sections)
{
    // The names are compared as strings exactly, so the same file reached under another spelling
    // of its path also throws.
    if (read.File() != FileName())
        throw std::logic_error("The file read is " + read.File() + ", not " + FileName());
    if (!read.ReplaceSectionsAtEnd(checkedSections(FileName(), sections)))
        throwUnableToWrite(FileName());
}

bool SplitNameValue(const std::string &line, std::string &name, std::string &value)
{
    // The split is at the first "=", so "a=b=c" gives the name "a" and the value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
        // Both outputs are cleared, so a caller that reuses them across lines never keeps the text
        // of an earlier line.
        name.clear();
        value.clear();
        return false;
    }
    const std::string_view l(line);
    name = trim(l.substr(0, eq));
    value = trim(l.substr(eq + 1));
    return true;
}
