#pragma once

// Byte-level helpers shared by the INI file classes and the private-profile routines: trimming,
// case folding and line splitting.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace IniText {

inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Removes all bytes 0..32 from the ends.
std::string_view trim(std::string_view s);
std::string_view trimLeft(std::string_view s);
std::string_view trimRight(std::string_view s);

// Upper-cases ASCII letters and the Latin-1 letters written in UTF-8 (U+00E0..U+00FE except
// U+00F7), the letters a Western 8-bit code page folds; all other bytes stay.
void appendUpper(std::string &out, std::string_view s);
// The same into `out`, which has room for s.size() bytes.
void upperInto(char *out, std::string_view s);
std::string upper(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The part of file bytes that is text: everything before the first NUL.
inline std::string_view textPart(std::string_view bytes)
{
    const void *nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul ? bytes.substr(0, static_cast<const char *>(nul) - bytes.data()) : bytes;
}

// The first CR or LF in [p, end), or end.
inline const char *findLineBreak(const char *p, const char *end)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time: lines are short, so one call per line must be cheap.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int hits
            = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (hits)
            return p + __builtin_ctz(unsigned(hits));
        p += 16;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// The length of a UTF-8 byte-order mark at the start of the text (3), or 0. Editors may put one
// there; read as text it would hide the first section header.
inline size_t byteOrderMarkLength(std::string_view text)
{
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

// Calls f(line, ending) for each line of `text`. Lines end at CR LF, a lone CR or a lone LF;
// `ending` is the line's end bytes (empty for a last line without one).
template<class F>
void forEachLine(std::string_view text, F &&f)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end) {
        const char *stop = findLineBreak(p, end);
        if (stop == end) {
            f(std::string_view(p, size_t(end - p)), std::string_view());
            return;
        }
        const char *next = stop + 1;
        if (*stop == '\r' && next < end && *next == '\n')
            ++next;
        f(std::string_view(p, size_t(stop - p)), std::string_view(stop, size_t(next - stop)));
        p = next;
    }
}

} // namespace IniText
