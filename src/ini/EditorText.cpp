#include "EditorText.h"

#include <cstdint>
#include <cstring>

namespace EditorText {

bool IsValidUtf8(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = p + bytes.size();
    while (p < end) {
        // Plain ASCII eight bytes at a time: data files are nearly all ASCII.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90; // overlong
            else if (c == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (end - p <= more)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += more + 1;
    }
    return true;
}

LineEnd FirstLineEnd(std::string_view bytes, LineEnd fallback)
{
    const size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos)
        return fallback;
    if (bytes[at] == '\n')
        return LineEnd::Lf;
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

int SmartTabColumn(std::string_view above, int column)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = column < 0 ? 0 : size_t(column);
    if (i >= above.size())
        return -1;
    while (i < above.size() && !blank(above[i]))
        ++i;
    while (i < above.size() && blank(above[i]))
        ++i;
    return i < above.size() ? int(i) : -1;
}

std::size_t TrailingBlankStart(std::string_view line)
{
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t'))
        --n;
    return n;
}

} // namespace EditorText
