#pragma once

// Version information of a program file: the product name and the four-part file version that
// the build writes into the program file's version record, and the captions built from them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The file has no version record.
class ENoVerInfoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The version record cannot be read or has no translation.
class EVerInfoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The version record has no usable fixed file information.
class eNoFixeVerInfo : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the version record of one file. Construction loads the record, locates its fixed
// information and collects the build flags; any failure throws one of the three kinds above.
class TVerInfoRes
{
public:
    explicit TVerInfoRes(const std::string &fileName);

    const std::string &FileName() const { return m_fileName; }

    // The string value of that name from the first translation; empty when there is none.
    std::string StringValue(const std::string &name) const;

    std::string ProductNameText() const;

    // The fixed information's file version as "%d.%d.%d.%d", e.g. "1.0.1.0".
    std::string FileVersionText() const;

    // Names of the build flags that are set, in the order Pre-release, Private build, Special
    // build, Debug.
    const std::vector<std::string> &Flags() const { return m_flags; }

private:
    void Load();
    void LocateFixedInfo();
    void CollectFlags();
    std::uint32_t FixedWord(int index) const;

    std::string m_fileName;
    std::uint32_t m_handle = 0;
    std::int32_t m_size = 0;
    std::string m_data;
    std::size_t m_translation = 0; // offset of the first translation entry in m_data
    std::size_t m_fixedInfo = 0;   // offset of the fixed information in m_data
    std::vector<std::string> m_flags;
};

// The product name, a blank and the file version of the file's version record, for example
// "Strativo 1.0.1.0". Throws the reader's exceptions.
std::string CaptionFor(const std::string &fileName);

// The command-line arguments (without the program) joined with blanks and made absolute against
// the current folder; empty when there are none.
std::string CommandLineFile(const std::vector<std::string> &arguments,
                            const std::string &currentFolder);

// The same for the running program's own arguments and current folder.
std::string CommandLineFile();

// Path of the running program's file.
std::string ProgramFileName();
