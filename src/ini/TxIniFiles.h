#pragma once

// INI text files: the syntax every data file of the program uses, and the classes that read and
// write it.
//
// Syntax. A file is 8-bit text (bytes, no conversion). Lines end at CR LF, a lone CR or a lone LF;
// a NUL byte ends the text; a UTF-8 byte-order mark at the start is skipped (and TIniFile keeps
// it in the file). Every line written gets CR LF. A line is trimmed of all bytes 0..32 at
// both ends; empty lines and lines starting with ";" are comments. "[" name "]" starts a section
// (the name trimmed again); "name=value" is a key line (both parts trimmed, split at the first
// "="); any other line inside a section is a bare line. Lines before the first section header are
// ignored. Section and key names compare without regard to case (ASCII letters, and the Latin-1
// letters of UTF-8 text such as "e" with an accent).
//
// Typed values are stored as text:
//   integers   decimal; read back also in hexadecimal after "$", "0x", "0X", "x" or "X"
//   flags      "1" / "0"
//   reals      shortest text with at most 15 significant digits, always with a point
//   dates      "yyyy-mm-dd"            (for example "2024-03-07")
//   times      "hh:nn:ss", 24 hours    (for example "17:05:09"; "hh:nn" is read too)
//   date+time  "yyyy-mm-dd hh:nn:ss"; the time is left out when it is 00:00:00
//   binary     two upper-case hexadecimal digits per byte, no separators
// Date-time values (TDateTime) are days since 1899-12-30 with the time as the fraction of the day;
// what is written reads back to the same value to the second.

#include "LargeMemory.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PrivateProfile {
class Snapshot;
}

// Raised when a write into an INI file is refused ("Unable to write to <file>"), and when a
// section name, key or value cannot be stored as one line of INI text.
class EIniFileException : public std::runtime_error
{
public:
    using runtime_error::runtime_error;
};

// The file error of this platform: a file that cannot be opened, read, created or written. The
// message names the file.
class EFileError : public std::runtime_error
{
public:
    using runtime_error::runtime_error;
};

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// A byte stream with a position, the source and target of binary values.
class TStream
{
public:
    virtual ~TStream();
    virtual int64_t Size() const = 0;
    virtual void SetSize(int64_t size) = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Reads or writes up to `count` bytes at the position and moves it; returns the bytes moved.
    // Writing past the end lengthens the stream.
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
};

// A stream held in memory.
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes);
    int64_t Size() const override;
    void SetSize(int64_t size) override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    const std::string &Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    int64_t m_position = 0;
};

// The abstract INI file: a file name, the text and section operations, and the typed reads and
// writes built on ReadText and WriteText. Typed reads never fail on bad text: they give the
// default.
class TCustomIniFile
{
public:
    explicit TCustomIniFile(std::string fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const std::string &FileName() const;

    virtual std::string ReadText(const std::string &section, const std::string &key,
                                 const std::string &def)
        = 0;
    virtual void WriteText(const std::string &section, const std::string &key,
                           const std::string &value)
        = 0;
    virtual int32_t ReadInt(const std::string &section, const std::string &key, int32_t def);
    virtual void WriteInt(const std::string &section, const std::string &key, int32_t value);
    virtual bool ReadFlag(const std::string &section, const std::string &key, bool def);
    virtual void WriteFlag(const std::string &section, const std::string &key, bool value);
    // Decodes the stored bytes into `target` at its position (the position is kept); returns the
    // target's size minus its position, or 0 when there is no text. Decoding stops at the first
    // pair that is not two hexadecimal digits.
    virtual int64_t ReadBinary(const std::string &section, const std::string &key, TStream &target);
    virtual TDateTime ReadDateOnly(const std::string &section, const std::string &key,
                                   TDateTime def);
    virtual TDateTime ReadDateAndTime(const std::string &section, const std::string &key,
                                      TDateTime def);
    virtual double ReadReal(const std::string &section, const std::string &key, double def);
    virtual TDateTime ReadTimeOnly(const std::string &section, const std::string &key,
                                   TDateTime def);
    // Writes every byte from the source's position to its end.
    virtual void WriteBinary(const std::string &section, const std::string &key, TStream &source);
    virtual void WriteDateOnly(const std::string &section, const std::string &key, TDateTime value);
    virtual void WriteDateAndTime(const std::string &section, const std::string &key,
                                  TDateTime value);
    virtual void WriteReal(const std::string &section, const std::string &key, double value);
    virtual void WriteTimeOnly(const std::string &section, const std::string &key, TDateTime value);
    virtual void ListKeys(const std::string &section, std::vector<std::string> &list) = 0;
    virtual void ListSections(std::vector<std::string> &list) = 0;
    virtual void ListLines(const std::string &section, std::vector<std::string> &list) = 0;
    virtual void RemoveSection(const std::string &section) = 0;
    virtual void RemoveKey(const std::string &section, const std::string &key) = 0;
    virtual void Flush() = 0;

private:
    std::string m_fileName;
};

// An object a string list can own beside each string.
class TObject
{
public:
    virtual ~TObject();
};

// An ordered list of strings, each with an optional owned object.
class TStringList : public TObject
{
public:
    TStringList() = default;
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;

    int Count() const { return int(m_items.size()); }
    // The string's bytes, valid until the string is changed or removed.
    std::string_view Strings(int index) const;
    TObject *Objects(int index) const;
    // The name part of a "name=value" string (the whole string when there is no "=").
    std::string Names(int index) const;

    int Add(std::string_view s);
    int AddObject(std::string_view s, std::unique_ptr<TObject> object);
    void Insert(int index, std::string_view s);
    void Delete(int index);
    void Put(int index, std::string_view s);
    void Exchange(int index1, int index2);
    // Stable sort by the strings, without regard to case unless case-sensitive.
    void Sort();
    void Clear();
    void Reserve(int count);

    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool on);

    // The index of the string / of the name (text before the first "="), or -1: the first one
    // here, the last one in THashedStringList.
    virtual int IndexOf(std::string_view s) const;
    virtual int IndexOfName(std::string_view name) const;

protected:
    // Called after every change of the content.
    virtual void Changed() {}
    // Called after `Add` appended one string at the end, instead of Changed().
    virtual void Appended() { Changed(); }
    // Asks the processor to fetch the first items of the list (a hint only).
    void prefetchItems() const;

private:
    friend class TMemIniFile;
    // A string either owns its bytes or, when a loader adds it, points into a text the loader
    // keeps alive for as long as the string is in the list, which saves a copy of every line.
    // Likewise its object is either owned or kept alive by the loader (see TMemIniFile).
    class Item
    {
    public:
        Item() = default;
        Item(Item &&other) noexcept { *this = std::move(other); }
        Item &operator=(Item &&other) noexcept;
        ~Item() { release(); }

        // Raises std::length_error for a string of 4 GB or more.
        static Item copyOf(std::string_view s, std::unique_ptr<TObject> object = nullptr);
        static Item viewOf(std::string_view s);
        // A string of `size` bytes the caller fills in through data().
        static Item ofSize(size_t size);

        std::string_view text() const { return {m_data, m_size}; }
        char *data() { return const_cast<char *>(m_data); }
        TObject *object() const { return m_object; }
        void setObject(std::unique_ptr<TObject> object);
        // An object the item does not own.
        void setBorrowedObject(TObject *object);
        std::unique_ptr<TObject> takeObject();

    private:
        enum : uint32_t { OwnsData = 1, OwnsObject = 2 };
        void release();
        const char *m_data = nullptr;
        TObject *m_object = nullptr;
        uint32_t m_size = 0;
        uint32_t m_flags = 0;
    };
    void checkIndex(int index) const;
    std::vector<Item, LargeMemory::LargeAllocator<Item>> m_items;
    bool m_caseSensitive = false;
};

// A hash table of 256 buckets mapping strings to integers. Each bucket is a chain; a new item
// goes to the head of its chain, and a lookup takes the first match from the head, so the item
// added last wins.
//
// Compact() packs every chain in one piece, in chain order, into one block of memory, so that a
// lookup scans a short run instead of following links; items added later are linked in front of
// that run. Each item also carries a second, independent hash of its key, so that the scan
// compares keys only where that hash matches, and a pointer of its owner's choosing (its ref),
// handed back with a hit so that the owner need not look the value up again.
class TStringHash
{
public:
    static constexpr int BucketCount = 256;
    TStringHash();
    ~TStringHash();
    TStringHash(TStringHash &&) noexcept;
    TStringHash &operator=(TStringHash &&) noexcept;

    void Add(std::string_view key, int32_t value, const void *ref = nullptr);
    // The value of the key (bytes compared exactly), or -1.
    int32_t ValueOf(std::string_view key) const;
    // The same for an owner that can tell more cheaply than the stored copy whether the item of
    // a value has the key: walks the key's chain from its head and returns the first value whose
    // item has the key's hashes and for which isKeyOf(context, value, ref) holds, or -1; on a hit
    // *ref (when not null) is the item's ref.
    using KeyTest = bool (*)(const void *context, int32_t value, const void *ref);
    int32_t ValueWhere(std::string_view key, KeyTest isKeyOf, const void *context,
                       const void **ref = nullptr) const;
    void Clear();
    void Reserve(int count, size_t keyBytes = 0);
    void Compact();
    struct Entry
    {
        std::string_view key;
        int32_t value;
        const void *ref = nullptr;
    };
    // The same as Clear(), Add() of each item in order and Compact(), in one pass.
    void Assign(const std::vector<Entry> &items);
    void Assign(const std::vector<std::pair<std::string_view, int32_t>> &items);
    // An item by the hashes of its key (HashesOf) instead of the key.
    struct Hashed
    {
        uint32_t hash;
        uint32_t check;
        int32_t value;
        const void *ref;
    };
    // The same as Assign for an owner that confirms every hit itself through ValueWhere: the
    // table keeps no copy of the keys, which saves their memory and the time to copy them. Such a
    // table answers ValueWhere (also after Add); ValueOf and Compact raise std::logic_error on it.
    // The items are `stride` bytes apart (by default packed one after another).
    void AssignHashed(const Hashed *items, size_t count, size_t stride = sizeof(Hashed));
    // The bucket hash (HashOf) and the check hash of a key.
    static void HashesOf(std::string_view key, uint32_t &hash, uint32_t &check);
    // Rotate the 32-bit value left by 2 bits and xor in each byte; the bucket is hash mod 256.
    static uint32_t HashOf(std::string_view key);

private:
    struct Linked; // items added since the last Compact(), linked per bucket
    struct Packed; // the layout of m_packed
    struct Placed;
    void pack(const std::vector<Placed> &order, const uint32_t *runs);
    template<class Match>
    int32_t find(std::string_view key, Match &&match, const void **refOut) const;

    std::unique_ptr<Linked> m_linked;
    std::unique_ptr<uint64_t[], LargeMemory::LargeDeleter> m_packed;
    int32_t m_packedCount = 0;
    bool m_packedKeys = true; // whether the packed block holds the keys
};

// A string list that finds strings and names through hashes, rebuilt lazily after a change. A hit
// in the value hash hands back the string's object, one in the name hash the line's text, so that
// a lookup does not go through the list's items again.
class THashedStringList : public TStringList
{
public:
    THashedStringList();
    ~THashedStringList() override;
    int IndexOf(std::string_view s) const override;
    int IndexOfName(std::string_view name) const override;
    // The object of the string IndexOf(s) finds, or null when there is none.
    TObject *ObjectOf(std::string_view s) const;

protected:
    void Changed() override;
    void Appended() override;

private:
    friend class TMemIniFile;
    // Takes a value hash its owner built from the list's strings as they are now (the items
    // `stride` bytes apart, each from hashedKey of the string at its value).
    void adoptValueHash(const TStringHash::Hashed *items, size_t count, size_t stride);
    void rebuildValueHash() const;
    void rebuildNameHash() const;
    void addToHash(TStringHash &hash, std::string_view key, int index, const void *ref) const;
    TStringHash::Hashed hashedKey(std::string_view key, int index, const void *ref) const;
    int findValue(std::string_view s, const void **object) const;
    template<class F>
    int withHashKey(std::string_view s, F &&lookup) const;
    // Filled at the first lookup; held in the list itself to save a step from list to table.
    mutable TStringHash m_valueHash;
    mutable TStringHash m_nameHash;
    mutable bool m_valueHashValid = false;
    mutable bool m_nameHashValid = false;
};

// An INI file read whole into memory at creation; changes reach the disk only through Flush.
// For duplicate sections and keys the last occurrence wins.
class TMemIniFile : public TCustomIniFile
{
public:
    // Loads the file; a missing file or an empty name starts empty. An existing file that cannot
    // be read raises EFileError.
    explicit TMemIniFile(const std::string &fileName);
    ~TMemIniFile() override;

    std::string ReadText(const std::string &section, const std::string &key,
                         const std::string &def) override;
    // Raises EIniFileException, writing nothing, for text that would not come back as written:
    // a section name, key or value holding CR, LF or NUL, a key holding "=" or starting with
    // ";", or a key starting with "[" whose value ends with "]" (the line would be a header).
    // Everything a file can hold is written.
    void WriteText(const std::string &section, const std::string &key,
                   const std::string &value) override;
    void ListKeys(const std::string &section, std::vector<std::string> &list) override;
    void ListSections(std::vector<std::string> &list) override;
    void ListLines(const std::string &section, std::vector<std::string> &list) override;
    void RemoveSection(const std::string &section) override;
    void RemoveKey(const std::string &section, const std::string &key) override;
    // Replaces the file atomically with the content; raises EFileError when it cannot (the file
    // on disk and the content stay as they were).
    void Flush() override;

    void Reload();
    void LoadLines(const std::vector<std::string> &lines);
    void SaveLines(std::vector<std::string> &lines) const;
    // Reload() reads the file again; when it cannot be read it raises EFileError and the
    // content stays as it was.
    void ClearAll();
    THashedStringList &NewSection(const std::string &name);

private:
    class Section;
    class Loader;
    // The section's lines, parsed when first asked for.
    THashedStringList *findSection(const std::string &section) const;
    const Section &sectionAt(int index) const;
    // The file's bytes as last loaded: the lists point into them instead of copying each line.
    // The sections found in them live in one block; the section list does not own them. Both
    // are declared before the list so that they outlive it.
    std::shared_ptr<const char> m_text;
    std::shared_ptr<Section> m_loadedSections;
    THashedStringList m_sections;
};

// The same as TMemIniFile, under its own name.
class TPowerIniFile : public TMemIniFile
{
public:
    using TMemIniFile::TMemIniFile;
};

// An INI file worked on directly on disk at every call; nothing is kept in memory. Reads never
// fail (a missing file reads as empty); values are read trimmed and cut to 2047 characters; a
// blank section or key reads the default. A refused change raises EIniFileException "Unable to
// write to <file>" and leaves the file as it was (a refused key removal is ignored). Every change
// replaces the file atomically and keeps every other byte of it. For duplicate sections and keys
// the first occurrence is read and changed. Lists hold each name once, however many there are.
// WriteText refuses what TMemIniFile::WriteText refuses, and a blank section name or key.
class TIniFile : public TCustomIniFile
{
public:
    explicit TIniFile(const std::string &fileName);
    ~TIniFile() override;

    std::string ReadText(const std::string &section, const std::string &key,
                         const std::string &def) override;
    void WriteText(const std::string &section, const std::string &key,
                   const std::string &value) override;
    void ListKeys(const std::string &section, std::vector<std::string> &list) override;
    void ListSections(std::vector<std::string> &list) override;
    void ListLines(const std::string &section, std::vector<std::string> &list) override;
    void RemoveSection(const std::string &section) override;
    void RemoveKey(const std::string &section, const std::string &key) override;
    void Flush() override;
};

// A TIniFile that can write a block of name=value lines into a section.
class TwIniFile : public TIniFile
{
public:
    using TIniFile::TIniFile;
    // Writes each line holding "=" as a key (name and value trimmed), in order, in one change of
    // the file; lines without "=" or with a blank name are skipped. When any line would be
    // refused by WriteText, nothing is written. Lines ListLines read from a file are never
    // refused.
    void WriteLines(const std::string &section, const std::vector<std::string> &lines);
    // Replaces the section by the lines in one change of the file, which either happens whole or
    // not at all: RemoveSection followed by WriteLines, except that the section keeps its place
    // in the file. Refuses what WriteLines refuses, and a blank section name.
    void ReplaceLines(const std::string &section, const std::vector<std::string> &lines);
    // Removes the section and writes it anew at the end of the file with the lines, in one
    // change of the file, which either happens whole or not at all: RemoveSection followed by
    // WriteLines. Refuses what ReplaceLines refuses.
    void ReplaceLinesAtEnd(const std::string &section, const std::vector<std::string> &lines);
    // ReplaceLinesAtEnd for each section (name and lines) in turn, all in one change of the
    // file. Refuses, writing nothing, when any section would be refused.
    void ReplaceSectionsAtEnd(
        const std::vector<std::pair<std::string, std::vector<std::string>>> &sections);

    // A section's keys and values, each taken as the line "key=value" would give them.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // ReplaceSectionsAtEnd of keys and values given as they are, not as lines to split.
    void ReplaceSectionEntriesAtEnd(const std::vector<std::pair<std::string, Entries>> &sections);
    // The same applied to this file as `read` read it, without reading it again: for a change
    // made under the file's lock from before the reading (see PrivateProfile::Snapshot).
    // Raises std::logic_error when `read` is of another file.
    void ReplaceSectionEntriesAtEnd(const PrivateProfile::Snapshot &read,
                                    const std::vector<std::pair<std::string, Entries>> &sections);
};

// Splits a line at its first "=" into name and value, each trimmed of bytes 0..32. Without "="
// returns false with both empty.
bool SplitNameValue(const std::string &line, std::string &name, std::string &value);

// The text rules of the typed values on their own, as the typed reads and writes apply them: an
// integer or a real read from a text (false for a text that is not one), and
// the text a real is written as.
bool ReadIntegerText(std::string_view text, int32_t &value);
bool ReadRealText(std::string_view text, double &value);
std::string RealText(double value);
