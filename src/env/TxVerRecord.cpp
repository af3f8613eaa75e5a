/*
 * Reads values out of a version record held as raw bytes. QueryValue checks the magic and the
 * stated size, maps the query path to a block tag, and walks the tagged blocks. It returns the
 * offset and size of the wanted bytes within the caller's record, so callers slice the record
 * themselves.
 */
#include "TxVerRecord.h"

#include "IniText.h"

#include <cstdio>

namespace VerRecord {

namespace {

// Little-endian: bytes 01 02 03 04 at pos give 0x04030201. The caller keeps pos + 4 within the
// bytes.
std::uint32_t u32At(std::string_view bytes, std::size_t pos)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[pos + std::size_t(i)]);
    return v;
}

std::uint32_t u16At(std::string_view bytes, std::size_t pos)
{
    return std::uint32_t(static_cast<unsigned char>(bytes[pos]))
           | (std::uint32_t(static_cast<unsigned char>(bytes[pos + 1])) << 8);
}

struct Block
{
    std::string_view tag;
    std::size_t offset; // of the payload
    std::size_t size;
};

// Walks the blocks; calls `visit` for each until it returns true. Stops at the first block that
// does not fit in the record.
template<typename Visit>
void forEachBlock(std::string_view record, Visit visit)
{
    // The walk is bounded by the stated total, which IsWellFormed has already checked against the
    // byte count, not by the view's own size.
    const std::size_t total = u32At(record, Magic.size());
    std::size_t pos = Magic.size() + 4;
    while (pos + 8 <= total) {
        const std::string_view tag = record.substr(pos, 4);
        const std::size_t size = u32At(record, pos + 4);
        // Written as a subtraction so that a huge stated size cannot wrap pos + 8 + size around.
        if (size > total - pos - 8)
            return;
        if (visit(Block{tag, pos + 8, size}))
            return;
        // Payloads are padded to 4 bytes, so a 5-byte payload moves pos on by 8 + 8.
        pos += 8 + ((size + 3) & ~std::size_t(3));
    }
}

std::optional<Value> findBlock(std::string_view record, std::string_view tag)
{
    std::optional<Value> found;
    forEachBlock(record, [&](const Block &b) {
        if (b.tag != tag)
            return false;
        found = Value{b.offset, b.size};
        return true;
    });
    return found;
}

std::optional<Value> findString(std::string_view record, std::string_view translation,
                                std::string_view name)
{
    std::optional<Value> found;
    forEachBlock(record, [&](const Block &b) {
        if (b.tag != "STRS" || b.size < 4)
            return false;
        // Builds the table's key from its language and code page, e.g. 0x0809 and 1200 give
        // "080904B0", for a case-insensitive compare with the path's 8 digits.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%04X%04X", unsigned(u16At(record, b.offset)),
                      unsigned(u16At(record, b.offset + 2)));
        if (!IniText::equalsIgnoreCase(translation, hex))
            return false;
        const std::string_view table = record.substr(b.offset + 4, b.size - 4);
        std::size_t pos = 0;
        while (pos < table.size()) {
            const std::size_t nameEnd = table.find('\0', pos);
            if (nameEnd == std::string_view::npos)
                break;
            const std::size_t valueEnd = table.find('\0', nameEnd + 1);
            if (valueEnd == std::string_view::npos)
                break;
            if (IniText::equalsIgnoreCase(table.substr(pos, nameEnd - pos), name)) {
                // The size counts the value's terminating NUL: "A\0" "12\0" gives nameEnd 1,
                // valueEnd 4, size 3.
                found = Value{b.offset + 4 + nameEnd + 1, valueEnd - nameEnd};
                return true;
            }
            pos = valueEnd + 1;
        }
        return false;
    });
    return found;
}

} // namespace

bool IsWellFormed(std::string_view record)
{
    // The stated total must lie between the 12-byte header and the number of bytes held.
    return record.size() >= Magic.size() + 4 && record.substr(0, Magic.size()) == Magic
           && u32At(record, Magic.size()) <= record.size()
           && u32At(record, Magic.size()) >= Magic.size() + 4;
}

std::optional<Value> QueryValue(std::string_view record, std::string_view path)
{
    if (!IsWellFormed(record))
        return std::nullopt;
    if (path == "\\")
        return findBlock(record, "FIXD");
    if (IniText::equalsIgnoreCase(path, "\\VarFileInfo\\Translation"))
        return findBlock(record, "TRAN");
    constexpr std::string_view prefix = "\\StringFileInfo\\";
    // The length test requires at least one character of name after the 8 digits and their
    // backslash.
    if (path.size() > prefix.size() + 9
        && IniText::equalsIgnoreCase(path.substr(0, prefix.size()), prefix)
        && path[prefix.size() + 8] == '\\')
        return findString(record, path.substr(prefix.size(), 8), path.substr(prefix.size() + 9));
    return std::nullopt;
}

} // namespace VerRecord
