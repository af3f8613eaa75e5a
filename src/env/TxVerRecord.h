#pragma once

// The version record that a program file carries in its own ELF section, and the path queries
// that read values out of it. The record is built at compile time (see the generated
// StrativoVersion.cpp) and read back by TVerInfoRes.
//
// Layout, all integers little-endian:
//   "QVVERREC"            8-byte magic
//   u32 total size        of the whole record, magic included
//   blocks, each:         char tag[4], u32 payload size, payload, zero padding to 4 bytes
//     "FIXD"  the fixed file information: 13 u32 words (signature 0xFEEF04BD, structure
//             version, file version MS and LS, product version MS and LS, flag mask, flags,
//             OS, type, subtype, date MS and LS)
//     "TRAN"  the translation table: pairs of u16 language identifier, u16 code page
//     "STRS"  one string table: u16 language, u16 code page, then name NUL value NUL pairs

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace VerRecord {

// Name of the ELF section holding the record.
inline constexpr const char *SectionName = ".qvversion";

inline constexpr std::string_view Magic = "QVVERREC";
inline constexpr std::uint32_t FixedSignature = 0xFEEF04BD;
inline constexpr std::size_t FixedInfoSize = 52;

// Flag bits of the fixed information.
inline constexpr std::uint32_t FlagDebug = 0x01;
inline constexpr std::uint32_t FlagPrerelease = 0x02;
inline constexpr std::uint32_t FlagPrivateBuild = 0x08;
inline constexpr std::uint32_t FlagSpecialBuild = 0x20;

// What a record holds; the builder below turns it into bytes.
struct Contents
{
    std::array<std::uint16_t, 4> fileVersion{};
    std::uint32_t flagMask = 0x3F;
    std::uint32_t flags = 0;
    std::uint16_t language = 0x0809; // English (United Kingdom)
    std::uint16_t codePage = 1200;   // Unicode
    std::string_view productName;
    std::string_view fileDescription;
    std::string_view companyName;
};

namespace detail {

constexpr std::size_t padded(std::size_t n)
{
    return (n + 3) & ~std::size_t(3);
}

constexpr std::size_t stringPairSize(std::string_view name, std::string_view value)
{
    return name.size() + 1 + value.size() + 1;
}

constexpr std::size_t stringsPayload(const Contents &c)
{
    return 4 + stringPairSize("ProductName", c.productName)
           + stringPairSize("FileDescription", c.fileDescription)
           + stringPairSize("CompanyName", c.companyName) + stringPairSize("FileVersion", "0.0.0.0")
           + 4 * 4; // digits beyond one per part
}

} // namespace detail

// Upper bound of the record size for the given contents; the record itself states its size.
constexpr std::size_t MaxRecordSize(const Contents &c)
{
    return Magic.size() + 4 + (8 + detail::padded(FixedInfoSize)) + (8 + 4)
           + (8 + detail::padded(detail::stringsPayload(c)));
}

// Builds the record into a fixed-size array (compile-time usable); trailing bytes stay zero.
template<std::size_t N>
constexpr std::array<unsigned char, N> BuildRecord(const Contents &c)
{
    std::array<unsigned char, N> out{};
    std::size_t pos = 0;
    auto u8 = [&](unsigned v) { out[pos++] = static_cast<unsigned char>(v & 0xFF); };
    auto u16 = [&](std::uint32_t v) {
        u8(v);
        u8(v >> 8);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    auto text = [&](std::string_view s) {
        for (char ch : s)
            u8(static_cast<unsigned char>(ch));
        u8(0);
    };
    auto pad = [&] {
        while (pos % 4 != 0)
            u8(0);
    };
    auto tag = [&](std::string_view t) {
        for (char ch : t)
            u8(static_cast<unsigned char>(ch));
    };

    for (char ch : Magic)
        u8(static_cast<unsigned char>(ch));
    const std::size_t sizePos = pos;
    u32(0);

    tag("FIXD");
    u32(FixedInfoSize);
    u32(FixedSignature);
    u32(0x00010000);
    const std::uint32_t ms = (std::uint32_t(c.fileVersion[0]) << 16) | c.fileVersion[1];
    const std::uint32_t ls = (std::uint32_t(c.fileVersion[2]) << 16) | c.fileVersion[3];
    u32(ms);
    u32(ls);
    u32(ms);
    u32(ls);
    u32(c.flagMask);
    u32(c.flags);
    u32(0x00040004); // 32-bit desktop program
    u32(1);          // application
    u32(0);
    u32(0);
    u32(0);

    tag("TRAN");
    u32(4);
    u16(c.language);
    u16(c.codePage);

    tag("STRS");
    const std::size_t payloadPos = pos;
    u32(0);
    u16(c.language);
    u16(c.codePage);
    text("ProductName");
    text(c.productName);
    text("FileDescription");
    text(c.fileDescription);
    text("CompanyName");
    text(c.companyName);
    text("FileVersion");
    for (int i = 0; i < 4; ++i) {
        std::uint16_t v = c.fileVersion[i];
        char digits[5] = {};
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0)
            u8(static_cast<unsigned char>(digits[--n]));
        if (i < 3)
            u8('.');
    }
    u8(0);
    const std::size_t payloadSize = pos - payloadPos - 4;
    pad();

    const std::size_t total = pos;
    pos = payloadPos;
    u32(std::uint32_t(payloadSize));
    pos = sizePos;
    u32(std::uint32_t(total));
    return out;
}

// A value found in a record: where its bytes start within the record and how many there are.
struct Value
{
    std::size_t offset = 0;
    std::size_t size = 0;
};

// True when the bytes start with the magic and state a size that fits them.
bool IsWellFormed(std::string_view record);

// Looks up a value by path, with the paths the version queries use:
//   "\"                                   the fixed file information
//   "\VarFileInfo\Translation"            the translation table
//   "\StringFileInfo\<llllcccc>\<name>"   a string (hex digits in either case), value ends at NUL
// Gives nothing when the record does not hold the value.
std::optional<Value> QueryValue(std::string_view record, std::string_view path);

} // namespace VerRecord
