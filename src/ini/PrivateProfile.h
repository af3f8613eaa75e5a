#pragma once

// The private-profile routines: named values in an INI text file on disk, read and changed one
// call at a time. Nothing is cached, so a change made by anyone else is seen at the next call.
//
// Names of sections and keys are trimmed and compare without regard to case. When a section or a
// key occurs more than once, reads and changes use the first occurrence; removals remove every
// occurrence. Values are read trimmed, without any quote handling.
//
// Every change rewrites the file atomically and keeps every byte it does not mean to change:
// comments, blank lines, spacing, bare lines, other sections, line ends and anything after a NUL.
// A replaced key line keeps its own text up to the value; new lines end with CR LF. A call that
// changes nothing leaves the file untouched.

#include "FileIO.h"
#include "IniText.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PrivateProfile {

// Values are delivered cut to this many bytes (never inside a UTF-8 character).
constexpr size_t MaxValueLength = 2047;

// The key's value, or `def` when the file, section or key is missing or the file is unreadable.
std::string GetString(const std::string &file, const std::string &section, const std::string &key,
                      const std::string &def);

// All section names in file order (each name once, blank names left out); empty when the file is
// missing or unreadable. Never cut short, however long the list.
std::vector<std::string> GetSectionNames(const std::string &file);

// Every header of a section of that name, in file order: the name as the file spells it and its
// line number (from 1). More than one means duplicates, of which reads and changes see the first.
struct SectionHeader
{
    std::string name;
    int line = 0;
};
std::vector<SectionHeader> FindSections(const std::string &file, const std::string &section);

// The key names of the section in file order (each name once); bare lines are not keys.
std::vector<std::string> GetKeyNames(const std::string &file, const std::string &section);

// The name=value entries of the section as GetKeyNames lists them, each with the value GetString
// delivers, read in one pass. `maxValueLength` other than MaxValueLength is for copying a section
// into another file, where a cut value would store the data cut short.
std::vector<std::pair<std::string, std::string>>
GetSectionEntries(const std::string &file, const std::string &section,
                  size_t maxValueLength = MaxValueLength);

// Adds or replaces keys in the section, adding the section at the end of the file when missing;
// returns false when the file cannot be read (other than missing) or replaced, leaving it as it
// was. The entries are applied in order in one rewrite of the file.
bool WriteString(const std::string &file, const std::string &section, const std::string &key,
                 const std::string &value);
bool WriteStrings(const std::string &file, const std::string &section,
                  const std::vector<std::pair<std::string, std::string>> &entries);

// Replaces the first section of that name (the one reads find) by one holding just the entries,
// in one rewrite of the file: its header line stays where it is and its key and bare lines give
// way to the entries (added as WriteStrings adds them). Later sections of that name (in another
// case, say) are kept as they are: they are data too, which only the user can tidy. Without such
// a section the entries are added as WriteStrings adds them. False when the file cannot be read
// (other than missing) or replaced, leaving it as it was.
bool ReplaceSection(const std::string &file, const std::string &section,
                    const std::vector<std::pair<std::string, std::string>> &entries);

// Removes the first section of that name, as DeleteSection removes a section, and adds the
// section anew at the end of the file holding just the entries, in one rewrite of the file (a
// later entry of a key replaces an earlier one). Later sections of that name are kept as they
// are; while there is one, the new section takes the first one's place instead of going to the
// end, so that reads find the new section and not an older one. False when the file cannot be
// read (other than missing) or replaced, leaving it as it was.
bool ReplaceSectionAtEnd(const std::string &file, const std::string &section,
                         const std::vector<std::pair<std::string, std::string>> &entries);

// ReplaceSectionAtEnd for each section in turn, in one rewrite of the file.
struct SectionEntries
{
    std::string section;
    std::vector<std::pair<std::string, std::string>> entries;
};
bool ReplaceSectionsAtEnd(const std::string &file, const std::vector<SectionEntries> &sections);

// A file read once, for an operation that makes many reads and at most one change: the reads
// above answered from the bytes as they were read, by the same rules, and ReplaceSectionsAtEnd
// applied to them. A read costs what it returns and the section it looks in, not the whole file,
// so an operation over every section of a large file costs the file's size once.
class Snapshot
{
public:
    // Reads the file; a missing file, or one that cannot be read, reads as empty (see Error).
    explicit Snapshot(std::string file);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    const std::string &File() const { return m_file; }
    // The errno value of the reading: 0 when it was read, ENOENT when it is missing.
    int Error() const { return m_error; }
    // The text the reads see: before the first NUL, without a byte-order mark.
    std::string_view Text() const { return m_text; }

    std::vector<std::string> SectionNames() const;
    std::vector<SectionHeader> FindSections(const std::string &section) const;
    // GetSectionEntries.
    std::vector<std::pair<std::string, std::string>>
    Entries(const std::string &section, size_t maxValueLength = MaxValueLength) const;
    std::string GetString(const std::string &section, const std::string &key,
                          const std::string &def) const;

    // ReplaceSectionsAtEnd of the file as it was read, without reading it again, in one rewrite
    // of the file (none when nothing changes). The caller holds the file against other changes
    // from before the reading (DataFileLock); should the file have changed all the same, the
    // sections are replaced in the file as it is now, so that the change is not lost. False when
    // the file cannot be read (other than missing) or replaced, leaving it as it was.
    bool ReplaceSectionsAtEnd(const std::vector<SectionEntries> &sections) const;

private:
    struct Index;
    std::string m_file;
    int m_error = 0;
    FileIO::FileBytes m_bytes;
    FileIO::FileIdentity m_identity;
    std::string_view m_text;
    std::unique_ptr<Index> m_index;
};

// Removes the key from every section of that name; false when the file cannot be rewritten.
bool DeleteKey(const std::string &file, const std::string &section, const std::string &key);

// Removes every section of that name with its lines; false when the file cannot be rewritten.
// (Only this removal takes every one: the replacements above change only the first.)
bool DeleteSection(const std::string &file, const std::string &section);

// Every change is on disk when its call returns, so there is nothing to flush.
bool Flush(const std::string &file);

} // namespace PrivateProfile
