/*
 * Reads a version record kept in a named section of a little-endian ELF file and answers its
 * product name, version numbers and build flags. findVersionSection locates the section through
 * the file header and section table. TVerInfoRes's constructor then loads and checks the section's
 * bytes and notes where the translation and fixed-info values lie in them. Its three steps must
 * run in that order, since each uses what the one before set. The other functions find the running
 * program's file and a file named on the command line.
 */
#include "TxVerInfo.h"

#include "TxVerRecord.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

// Where the version record sits in an ELF file.
struct SectionLocation
{
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t index = 0;
};

std::uint64_t readLE(const std::string &bytes, std::size_t pos, int width)
{
    // Assembles `width` bytes little-endian, taking the last byte first: bytes 01 02 give 0x0201.
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[pos + std::size_t(i)]);
    return v;
}

// Reads `size` bytes at `offset`; nothing when the file is shorter.
std::optional<std::string> readAt(std::ifstream &in, std::uint64_t offset, std::uint64_t size)
{
    // Refuses sizes over 1 GiB before allocating, since the size comes from the file itself.
    if (size > (std::uint64_t(1) << 30))
        return std::nullopt;
    std::string buf(size, '\0');
    // clear() resets the eof or fail state left by an earlier read; without it, seekg and read
    // would do nothing.
    in.clear();
    in.seekg(std::streamoff(offset));
    if (!in)
        return std::nullopt;
    in.read(buf.data(), std::streamsize(size));
    if (in.gcount() != std::streamsize(size))
        return std::nullopt;
    return buf;
}

// Finds the version record's section in a little-endian ELF file (32 or 64 bit). Anything that
// is not such a file, or has no such section, has no record.
std::optional<SectionLocation> findVersionSection(std::ifstream &in)
{
    constexpr std::string_view elfMagic = "\177ELF";
    // 64 bytes covers the whole 64-bit header, so a file shorter than that gives nothing, even a
    // 32-bit one.
    const auto ident = readAt(in, 0, 64);
    if (!ident || std::string_view(*ident).substr(0, 4) != elfMagic)
        return std::nullopt;
    // Byte 4 is the ELF class (1 for 32-bit, 2 for 64-bit) and byte 5 the data encoding. The field
    // offsets and address width below depend on the class.
    const bool is64 = (*ident)[4] == 2;
    if (!is64 && (*ident)[4] != 1)
        return std::nullopt;
    if ((*ident)[5] != 1) // little-endian only
        return std::nullopt;
    const std::string &h = *ident;
    const int addr = is64 ? 8 : 4;
    const std::uint64_t shoff = readLE(h, is64 ? 0x28 : 0x20, addr);
    const std::uint64_t shentsize = readLE(h, is64 ? 0x3A : 0x2E, 2);
    const std::uint64_t shnum = readLE(h, is64 ? 0x3C : 0x30, 2);
    const std::uint64_t shstrndx = readLE(h, is64 ? 0x3E : 0x32, 2);
    const std::uint64_t minEntry = is64 ? 64 : 40;
    // Entries smaller than a standard section header would put the offset and size fields outside
    // them. A string-table index past the table would read outside it.
    if (shoff == 0 || shnum == 0 || shentsize < minEntry || shstrndx >= shnum)
        return std::nullopt;
    const auto table = readAt(in, shoff, shnum * shentsize);
    if (!table)
        return std::nullopt;

    // Reads the name offset, file offset or size of section header i from the loaded table; i must
    // be below shnum.
    auto entry = [&](std::uint64_t i, int field) -> std::uint64_t {
        // field: 0 name, 1 offset, 2 size
        const std::size_t base = std::size_t(i * shentsize);
        switch (field) {
        case 0:
            return readLE(*table, base, 4);
        case 1:
            return readLE(*table, base + (is64 ? 0x18 : 0x10), addr);
        default:
            return readLE(*table, base + (is64 ? 0x20 : 0x14), addr);
        }
    };
    const auto names = readAt(in, entry(shstrndx, 1), entry(shstrndx, 2));
    if (!names)
        return std::nullopt;
    const std::string wanted = VerRecord::SectionName;
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const std::uint64_t nameAt = entry(i, 0);
        if (nameAt >= names->size())
            continue;
        // A name with no terminating NUL runs to the end of the string table; offsets outside the
        // table were skipped above.
        const std::size_t end = std::min(names->find('\0', nameAt), names->size());
        if (std::string_view(*names).substr(nameAt, end - nameAt) == wanted)
            return SectionLocation{entry(i, 1), entry(i, 2), std::uint32_t(i)};
    }
    return std::nullopt;
}

} // namespace

TVerInfoRes::TVerInfoRes(const std::string &fileName) : m_fileName(fileName)
{
    Load();
    LocateFixedInfo();
    CollectFlags();
}

void TVerInfoRes::Load()
{
    std::ifstream in(m_fileName, std::ios::binary);
    std::optional<SectionLocation> section;
    if (in)
        section = findVersionSection(in);
    // m_size is set only for a section of 1 to 0x7FFFFFFF bytes, the positive range an int32
    // holds.
    if (section && section->size > 0 && section->size <= 0x7FFFFFFF) {
        m_size = std::int32_t(section->size);
        m_handle = section->index;
    }
    if (m_size <= 0)
        throw ENoVerInfoError("No Version Info Available.");

    const auto bytes = readAt(in, section->offset, std::uint64_t(m_size));
    // The bytes must pass VerRecord's shape check before any query, so the queries below and later
    // ones work on a well-formed record.
    if (!bytes || !VerRecord::IsWellFormed(*bytes))
        throw EVerInfoError("Cannot obtain version info.");
    m_data = *bytes;

    const auto translation = VerRecord::QueryValue(m_data, "\\VarFileInfo\\Translation");
    // Four bytes are needed, the language and code page that StringValue reads; m_translation
    // keeps their offset into m_data.
    if (!translation || translation->size < 4)
        throw EVerInfoError("No language info.");
    m_translation = translation->offset;
}

void TVerInfoRes::LocateFixedInfo()
{
    const auto fixed = VerRecord::QueryValue(m_data, "\\");
    // Fixed info smaller than FixedInfoSize would let FixedWord read past its end.
    if (!fixed || fixed->size < VerRecord::FixedInfoSize)
        throw eNoFixeVerInfo("No fixed file info");
    m_fixedInfo = fixed->offset;
}

std::uint32_t TVerInfoRes::FixedWord(int index) const
{
    return std::uint32_t(readLE(m_data, m_fixedInfo + std::size_t(index) * 4, 4));
}

void TVerInfoRes::CollectFlags()
{
    // Words 6 and 7 are read as the flag mask and the flags. Only flags the mask marks are
    // reported, always in this order.
    const std::uint32_t mask = FixedWord(6);
    const std::uint32_t flags = FixedWord(7);
    const std::uint32_t set = mask & flags;
    if (set & VerRecord::FlagPrerelease)
        m_flags.push_back("Pre-release");
    if (set & VerRecord::FlagPrivateBuild)
        m_flags.push_back("Private build");
    if (set & VerRecord::FlagSpecialBuild)
        m_flags.push_back("Special build");
    if (set & VerRecord::FlagDebug)
        m_flags.push_back("Debug");
}

std::string TVerInfoRes::StringValue(const std::string &name) const
{
    const unsigned language = unsigned(readLE(m_data, m_translation, 2));
    const unsigned codePage = unsigned(readLE(m_data, m_translation + 2, 2));
    char hex[16];
    // Builds the string-table path from the translation: language 0x0409 with code page 0x04B0
    // gives "040904B0", so the query is "\StringFileInfo\040904B0\ProductName".
    std::snprintf(hex, sizeof hex, "%.4X%.4X", language, codePage);
    const std::string path = std::string("\\StringFileInfo\\") + hex + "\\" + name;
    const auto value = VerRecord::QueryValue(m_data, path);
    if (!value)
        return {};
    const std::string text = m_data.substr(value->offset, value->size);
    // The value is cut at its first NUL; a missing value gave an empty string above.
    return text.substr(0, text.find('\0'));
}

std::string TVerInfoRes::ProductNameText() const
{
    return StringValue("ProductName");
}

std::string TVerInfoRes::FileVersionText() const
{
    const std::uint32_t ms = FixedWord(2);
    const std::uint32_t ls = FixedWord(3);
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(ms >> 16), int(ms & 0xFFFF), int(ls >> 16),
                  int(ls & 0xFFFF));
    return text;
}

std::string CaptionFor(const std::string &fileName)
{
    // Throws whatever loading the record throws, so a file without one gives no caption.
    const TVerInfoRes info(fileName);
    return info.ProductNameText() + " " + info.FileVersionText();
}

std::string CommandLineFile(const std::vector<std::string> &arguments,
                            const std::string &currentFolder)
{
    if (arguments.empty())
        return {};
    // Arguments are rejoined with single spaces, so {"My", "File.txt"} in "/home/u" gives
    // "/home/u/My File.txt".
    std::string joined = arguments.front();
    for (std::size_t i = 1; i < arguments.size(); ++i)
        joined += " " + arguments[i];
    const std::filesystem::path path(joined);
    const std::filesystem::path full
        = path.is_absolute() ? path : std::filesystem::path(currentFolder) / path;
    // lexically_normal removes "." and ".." parts without touching the file system:
    // "/home/u/./a/../b" gives "/home/u/b".
    return full.lexically_normal().string();
}

std::string CommandLineFile()
{
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments.push_back(all[i].toStdString());
    // When the current folder cannot be found it is empty, and a relative name comes back
    // relative.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return CommandLineFile(arguments, current.string());
}

std::string ProgramFileName()
{
    std::error_code error;
    // The /proc/self/exe link names the running executable; Qt's answer is used only when the link
    // cannot be read.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return exe.string();
    return QCoreApplication::applicationFilePath().toStdString();
}
