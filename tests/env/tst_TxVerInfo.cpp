/*
 * Tests reading version information from ELF program files, plus CommandLineFile. Helpers build
 * small little-endian ELF images in memory that carry a version record in a named section. The
 * record is either made by VerRecord::BuildRecord or put together by hand from tagged FIXD, TRAN
 * and STRS blocks. Each image is written to a temporary file and passed to CaptionFor or
 * TVerInfoRes. The tables check the "product version" caption, the exception type and message for
 * each kind of missing or damaged input, the build flags listed under a mask, and how command-line
 * arguments become one full path.
 */
#include "TxVerInfo.h"
#include "TxVerRecord.h"

#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Appends the low width bytes of v, least significant first: 0x1234 with width 2 gives 0x34 then
// 0x12.
void putLE(std::string &out, std::uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

struct Section
{
    std::string name;
    std::string bytes;
    // When 0 or above, the section header points at this offset instead of the section's real
    // bytes; its size stays the real byte count.
    std::int64_t offsetOverride = -1; // place the section's offset somewhere else
};

// A minimal little-endian ELF file (64 or 32 bit) with the given sections after the header.
std::string elfFile(const std::vector<Section> &sections, bool is64 = true)
{
    // The string table begins with a NUL, so name index 0 is the empty name used by the null
    // section entry.
    std::string names(1, '\0');
    std::vector<std::uint32_t> nameAt;
    for (const Section &s : sections) {
        nameAt.push_back(std::uint32_t(names.size()));
        names += s.name + '\0';
    }
    const std::uint32_t shstrtabName = std::uint32_t(names.size());
    names += std::string(".shstrtab") + '\0';

    // ELF header and section-entry sizes: 64 and 64 bytes for 64-bit, 52 and 40 for 32-bit.
    const std::size_t headerSize = is64 ? 64 : 52;
    const std::size_t entrySize = is64 ? 64 : 40;
    std::string body;
    std::vector<std::uint64_t> offsets;
    for (const Section &s : sections) {
        // Sections sit back to back right after the header, so each offset is the header size plus
        // the bytes already laid down.
        offsets.push_back(headerSize + body.size());
        body += s.bytes;
    }
    const std::uint64_t namesOffset = headerSize + body.size();
    body += names;
    // The section header table follows the names, aligned to 8 bytes.
    while (body.size() % 8 != 0)
        body += '\0';
    const std::uint64_t shoff = headerSize + body.size();
    // The user's sections plus the null entry and the name table.
    const std::size_t count = sections.size() + 2;

    // Identification bytes: magic, class (2 = 64-bit, 1 = 32-bit), little-endian data, version 1,
    // then zero padding to 16 bytes.
    std::string out = "\177ELF";
    out += char(is64 ? 2 : 1);
    out += char(1);
    out += char(1);
    out.resize(16, '\0');
    putLE(out, 2, 2); // executable
    // Machine: 62 is x86-64, 3 is i386.
    putLE(out, is64 ? 62 : 3, 2);
    putLE(out, 1, 4);
    const int addr = is64 ? 8 : 4;
    putLE(out, 0, addr); // entry
    putLE(out, 0, addr); // program headers
    // Where the section header table starts.
    putLE(out, shoff, addr);
    putLE(out, 0, 4);
    // Header size, then zero program-header entry size and count.
    putLE(out, headerSize, 2);
    putLE(out, 0, 2);
    putLE(out, 0, 2);
    putLE(out, entrySize, 2);
    putLE(out, count, 2);
    putLE(out, count - 1, 2); // the names come last
    out += body;

    // Writes one section header in ELF field order: name index, type, flags, address, offset,
    // size, link, info, alignment 1, entry size 0. Flags, address, offset, size, alignment and
    // entry size take the address width.
    auto entry
        = [&](std::uint32_t name, std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
              putLE(out, name, 4);
              putLE(out, type, 4);
              putLE(out, 0, addr); // flags
              putLE(out, 0, addr); // address
              putLE(out, offset, addr);
              putLE(out, size, addr);
              putLE(out, 0, 4);
              putLE(out, 0, 4);
              putLE(out, 1, addr);
              putLE(out, 0, addr);
          };
    // Index 0 must be the all-zero null section.
    entry(0, 0, 0, 0);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::int64_t o = sections[i].offsetOverride;
        // Type 1 is ordinary program data.
        entry(nameAt[i], 1, o >= 0 ? std::uint64_t(o) : offsets[i], sections[i].bytes.size());
    }
    // Type 3 is a string table, the one the header's last field names.
    entry(shstrtabName, 3, namesOffset, names.size());
    return out;
}

VerRecord::Contents strativoContents()
{
    VerRecord::Contents c;
    c.fileVersion = {1, 0, 1, 0};
    c.productName = "Strativo";
    c.fileDescription = "Wall composite designer";
    c.companyName = "Quorvane";
    return c;
}

std::string recordOf(const VerRecord::Contents &c)
{
    // The builder fills a 512-byte buffer. The record's real length is read as a 16-bit
    // little-endian value from bytes 8 and 9, and the copy is cut to that length.
    const auto bytes = VerRecord::BuildRecord<512>(c);
    std::string out(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    const std::uint32_t size = std::uint32_t(static_cast<unsigned char>(out[8]))
                               | std::uint32_t(static_cast<unsigned char>(out[9])) << 8;
    return out.substr(0, size);
}

// A record put together block by block, for records the builder would never make.
std::string handMadeRecord(const std::vector<std::pair<std::string, std::string>> &blocks)
{
    // Each block is a 4-character tag, a 4-byte payload length, then the payload, padded to a
    // multiple of 4.
    std::string body;
    for (const auto &[tag, payload] : blocks) {
        body += tag;
        putLE(body, payload.size(), 4);
        body += payload;
        while (body.size() % 4 != 0)
            body += '\0';
    }
    std::string out(VerRecord::Magic);
    // The stated length counts the magic, this length field and every block. One TRAN block of 4
    // payload bytes makes 12 body bytes, so it states Magic.size() + 16.
    putLE(out, VerRecord::Magic.size() + 4 + body.size(), 4);
    return out + body;
}

std::string fixedInfo(std::uint32_t ms, std::uint32_t ls, std::size_t size = 52)
{
    std::string out;
    for (std::uint32_t w :
         {VerRecord::FixedSignature, 0x10000u, ms, ls, ms, ls, 0x3Fu, 0u, 4u, 1u, 0u, 0u, 0u})
        putLE(out, w, 4);
    // A size below 52, such as 48, cuts off the last word.
    out.resize(size);
    return out;
}

std::string translation(std::uint16_t language, std::uint16_t codePage)
{
    std::string out;
    putLE(out, language, 2);
    putLE(out, codePage, 2);
    return out;
}

std::string strings(std::uint16_t language, std::uint16_t codePage,
                    const std::vector<std::pair<std::string, std::string>> &pairs)
{
    // A string block starts with the translation it belongs to, followed by NUL-terminated name
    // and value pairs.
    std::string out = translation(language, codePage);
    for (const auto &[name, value] : pairs)
        out += name + '\0' + value + '\0';
    return out;
}

class VerInfoFiles : public ::testing::Test
{
protected:
    // Writes the bytes into the temporary folder and returns the full path.
    std::string file(const std::string &name, const std::string &bytes)
    {
        const QString path = m_dir.filePath(QString::fromStdString(name));
        TestSupport::writeFile(path, bytes);
        return path.toStdString();
    }

    QTemporaryDir m_dir;
};

// ---- Captions of files that carry a good record -------------------------------------------

struct CaptionCase
{
    const char *name;
    std::function<std::string()> fileBytes;
    std::string caption;
};

std::string withRecord(const std::string &record, bool is64 = true)
{
    // A 40-byte .text section comes first, so the record does not start right after the ELF
    // header.
    return elfFile({{".text", std::string(40, '\x90')}, {VerRecord::SectionName, record}}, is64);
}

void PrintTo(const CaptionCase &c, std::ostream *os)
{
    *os << c.name;
}

const CaptionCase captionCases[] = {
    {"Elf64RecordGivesProductNameBlankVersion",
     [] { return withRecord(recordOf(strativoContents())); }, "Strativo 1.0.1.0"},
    {"Elf32RecordIsReadToo",
     [] {
         auto c = strativoContents();
         c.productName = "Thermalyn";
         c.fileVersion = {2, 15, 0, 65535};
         return withRecord(recordOf(c), false);
     },
     "Thermalyn 2.15.0.65535"},
    {"StringTableWithoutProductNameGivesLeadingBlank",
     [] {
         // With no ProductName string the caption keeps its space separator and starts with a
         // blank.
         return withRecord(
             handMadeRecord({{"FIXD", fixedInfo(0x00010000, 0x00010000)},
                             {"TRAN", translation(0x0809, 1200)},
                             {"STRS", strings(0x0809, 1200, {{"CompanyName", "Q"}})}}));
     },
     " 1.0.1.0"},
    {"StringsOfAnotherTranslationAreNotUsed",
     [] {
         // The only string block belongs to a translation not listed under TRAN, so its
         // ProductName is ignored.
         return withRecord(
             handMadeRecord({{"FIXD", fixedInfo(0x00030002, 0x00000001)},
                             {"TRAN", translation(0x0407, 1252)},
                             {"STRS", strings(0x0809, 1200, {{"ProductName", "Strativo"}})}}));
     },
     " 3.2.0.1"},
    {"StringLookupUsesTheFirstTranslation",
     [] {
         // TRAN lists the French translation first, so its string block is used though it comes
         // second. FIXD comes last, showing block order does not matter.
         return withRecord(
             handMadeRecord({{"TRAN", translation(0x040C, 0x04E4) + translation(0x0809, 1200)},
                             {"STRS", strings(0x0809, 1200, {{"ProductName", "English"}})},
                             {"STRS", strings(0x040C, 0x04E4,
                                              {{"ProductName", "Fran\xc3\xa7"
                                                               "ais"}})},
                             {"FIXD", fixedInfo(0x00010000, 0x00010000)}}));
     },
     "Fran\xc3\xa7"
     "ais 1.0.1.0"},
};

class CaptionOfFile : public VerInfoFiles, public ::testing::WithParamInterface<CaptionCase>
{
};

TEST_P(CaptionOfFile, GivesProductNameAndVersion)
{
    const std::string path = file("program", GetParam().fileBytes());
    EXPECT_EQ(CaptionFor(path), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Records, CaptionOfFile, ::testing::ValuesIn(captionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProgramFile, BuiltProgramCarriesStrativoVersion)
{
    // STRATIVO_PROGRAM_FILE is a path supplied to the test at build time; the built program must
    // carry the same record contents.
    EXPECT_EQ(CaptionFor(STRATIVO_PROGRAM_FILE), "Strativo 1.0.1.0");
    const TVerInfoRes info(STRATIVO_PROGRAM_FILE);
    EXPECT_EQ(info.StringValue("ProductName"), "Strativo");
    // A missing string value gives an empty string instead of throwing.
    EXPECT_EQ(info.StringValue("NoSuchValue"), "");
    EXPECT_TRUE(info.Flags().empty());
}

// ---- Files whose record is missing or damaged -------------------------------------------------

enum class Kind { NoVerInfo, VerInfo, NoFixed };

struct FailureCase
{
    const char *name;
    std::function<std::string()> fileBytes; // empty function: the file does not exist
    Kind kind;
    std::string message;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// With no file, no ELF, no record section, an empty one, only a similarly named one, or a header
// cut to 40 bytes, the expected error is ENoVerInfoError. A present but bad record gives
// EVerInfoError, and a missing or 48-byte FIXD gives eNoFixeVerInfo.
const FailureCase failureCases[] = {
    {"MissingFile", nullptr, Kind::NoVerInfo, "No Version Info Available."},
    {"TextFile", [] { return std::string("[Data files]\nx=1\n"); }, Kind::NoVerInfo,
     "No Version Info Available."},
    {"EmptyFile", [] { return std::string(); }, Kind::NoVerInfo, "No Version Info Available."},
    {"ElfWithoutRecordSection",
     [] {
         return elfFile({{".text", "abc"}});
     },
     Kind::NoVerInfo, "No Version Info Available."},
    {"ElfWithEmptyRecordSection",
     [] {
         return elfFile({{VerRecord::SectionName, ""}});
     },
     Kind::NoVerInfo, "No Version Info Available."},
    {"SectionWithSimilarName",
     [] {
         return elfFile({{".qvversion2", recordOf(strativoContents())}});
     },
     Kind::NoVerInfo, "No Version Info Available."},
    {"TruncatedElfHeader", [] { return withRecord(recordOf(strativoContents())).substr(0, 40); },
     Kind::NoVerInfo, "No Version Info Available."},
    {"RecordWithoutMagic", [] { return withRecord(std::string(64, 'x')); }, Kind::VerInfo,
     "Cannot obtain version info."},
    {"RecordStatingMoreBytesThanItHas",
     [] {
         std::string r = recordOf(strativoContents());
         // Byte 9 is the high byte of the record's stated length, so the record now claims roughly
         // 32 KB more than it holds.
         r[9] = char(0x7F);
         return withRecord(r);
     },
     Kind::VerInfo, "Cannot obtain version info."},
    {"RecordBeyondEndOfFile",
     [] {
         // The offset lies 1 MiB into a file far smaller than that.
         return elfFile({{VerRecord::SectionName, recordOf(strativoContents()), 1 << 20}});
     },
     Kind::VerInfo, "Cannot obtain version info."},
    {"RecordWithoutTranslation",
     [] {
         return withRecord(
             handMadeRecord({{"FIXD", fixedInfo(0x00010000, 0x00010000)},
                             {"STRS", strings(0x0809, 1200, {{"ProductName", "S"}})}}));
     },
     Kind::VerInfo, "No language info."},
    {"RecordWithoutFixedInfo",
     [] {
         return withRecord(
             handMadeRecord({{"TRAN", translation(0x0809, 1200)},
                             {"STRS", strings(0x0809, 1200, {{"ProductName", "S"}})}}));
     },
     Kind::NoFixed, "No fixed file info"},
    {"FixedInfoShorterThan52Bytes",
     [] {
         return withRecord(handMadeRecord({{"FIXD", fixedInfo(0x00010000, 0x00010000, 48)},
                                           {"TRAN", translation(0x0809, 1200)}}));
     },
     Kind::NoFixed, "No fixed file info"},
};

class DamagedRecord : public VerInfoFiles, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(DamagedRecord, RaisesItsKindWithItsMessage)
{
    const FailureCase &c = GetParam();
    const std::string path
        = c.fileBytes ? file("program", c.fileBytes()) : m_dir.filePath("absent").toStdString();
    // If CaptionFor returns, the test fails. If it throws one of the three types, the case must
    // have expected that type and its exact message.
    try {
        CaptionFor(path);
        FAIL() << "no exception";
    } catch (const ENoVerInfoError &e) {
        EXPECT_EQ(c.kind, Kind::NoVerInfo);
        EXPECT_STREQ(e.what(), c.message.c_str());
    } catch (const EVerInfoError &e) {
        EXPECT_EQ(c.kind, Kind::VerInfo);
        EXPECT_STREQ(e.what(), c.message.c_str());
    } catch (const eNoFixeVerInfo &e) {
        EXPECT_EQ(c.kind, Kind::NoFixed);
        EXPECT_STREQ(e.what(), c.message.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRecord, ::testing::ValuesIn(failureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Build flags ------------------------------------------------------------------------------

struct FlagCase
{
    const char *name;
    std::uint32_t mask;
    std::uint32_t flags;
    std::vector<std::string> names;
};

void PrintTo(const FlagCase &c, std::ostream *os)
{
    *os << c.name;
}

// 0x2B sets bits 0, 1, 3 and 5, which gives four names in a fixed order. Mask 0x21 keeps only bits
// 0 and 5, shown as Special build and Debug. Bits 2 and 4 (0x14) have no name, so nothing is
// listed even under mask 0xFF.
const FlagCase flagCases[] = {
    {"NoneSet", 0x3F, 0x00, {}},
    {"AllSetInFixedOrder", 0x3F, 0x2B, {"Pre-release", "Private build", "Special build", "Debug"}},
    {"MaskHidesFlags", 0x21, 0x2B, {"Special build", "Debug"}},
    {"UnnamedBitsIgnored", 0xFF, 0x14, {}},
};

class BuildFlags : public VerInfoFiles, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(BuildFlags, ListsSetFlagsUnderTheMask)
{
    auto c = strativoContents();
    c.flagMask = GetParam().mask;
    c.flags = GetParam().flags;
    const TVerInfoRes info(file("program", withRecord(recordOf(c))));
    EXPECT_EQ(info.Flags(), GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(Masks, BuildFlags, ::testing::ValuesIn(flagCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Command line -----------------------------------------------------------------------------

struct CommandLineCase
{
    const char *name;
    std::vector<std::string> arguments;
    std::string currentFolder;
    std::string file;
};

void PrintTo(const CommandLineCase &c, std::ostream *os)
{
    *os << c.name;
}

// Arguments are joined with single blanks into one name and resolved against the current folder
// unless absolute. "." and ".." are removed, a trailing slash on the folder adds no extra slash,
// and no arguments give "".
const CommandLineCase commandLineCases[] = {
    {"NoArgumentsGiveEmpty", {}, "/data", ""},
    {"ArgumentsJoinWithBlanks", {"my", "file.ini"}, "/data", "/data/my file.ini"},
    {"AbsolutePathStays", {"/srv/db/composition.dat"}, "/data", "/srv/db/composition.dat"},
    {"DotsAreResolved", {"../up/./x.ini"}, "/data/sub", "/data/up/x.ini"},
    {"CurrentFolderWithTrailingSlash", {"a.ini"}, "/data/", "/data/a.ini"},
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLine, GivesOneFullPath)
{
    EXPECT_EQ(CommandLineFile(GetParam().arguments, GetParam().currentFolder), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(commandLineCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
