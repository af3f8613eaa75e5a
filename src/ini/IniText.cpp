#include "IniText.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace IniText {

std::string_view trimLeft(std::string_view s)
{
    size_t b = 0;
    while (b < s.size() && isBlank(s[b]))
        ++b;
    return s.substr(b);
}

std::string_view trimRight(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1]))
        --e;
    return s.substr(0, e);
}

std::string_view trim(std::string_view s)
{
    return trimRight(trimLeft(s));
}

namespace {

constexpr unsigned char Utf8Latin1Lead = 0xC3;

inline bool isFoldableLatin1Tail(unsigned char c)
{
    // UTF-8 second bytes of U+00E0..U+00FE, without the division sign U+00F7.
    return c >= 0xA0 && c <= 0xBE && c != 0xB7;
}

} // namespace

namespace {

constexpr uint64_t EachByte = 0x0101010101010101u;
constexpr uint64_t HighBits = 0x8080808080808080u;

// Eight bytes of ASCII text (no high bit set) with a..z upper-cased. Adding to bytes below 0x80
// never carries into the next byte, so each lane's high bit tells whether it is at least 'a',
// and whether it is beyond 'z'.
inline uint64_t upperAsciiWord(uint64_t w)
{
    const uint64_t atLeastA = w + (0x80 - 'a') * EachByte;
    const uint64_t beyondZ = w + (0x80 - 'z' - 1) * EachByte;
    return w ^ ((atLeastA & ~beyondZ & HighBits) >> 2);
}

inline uint64_t loadWord(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline unsigned char upperByte(unsigned char c, unsigned char prev)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (prev == Utf8Latin1Lead && isFoldableLatin1Tail(c))
        return c - 0x20;
    return c;
}

} // namespace

void upperInto(char *out, std::string_view s)
{
    const char *p = s.data();
    const size_t n = s.size();
    unsigned char prev = 0;
    size_t i = 0;
    while (i < n) {
        // Names are mostly ASCII: eight bytes at a time. A word without high bits cannot hold a
        // Latin-1 letter's tail, and it ends with a byte that is no lead byte.
        if (i + 8 <= n) {
            const uint64_t w = loadWord(p + i);
            if ((w & HighBits) == 0) {
                const uint64_t u = upperAsciiWord(w);
                std::memcpy(out + i, &u, 8);
                prev = static_cast<unsigned char>(p[i + 7]);
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(p[i]);
        out[i] = char(upperByte(c, prev));
        prev = c;
        ++i;
    }
}

void appendUpper(std::string &out, std::string_view s)
{
    const size_t start = out.size();
    out.resize(start + s.size());
    upperInto(out.data() + start, s);
}

std::string upper(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    appendUpper(out, s);
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const size_t n = a.size();
    unsigned char prevA = 0, prevB = 0;
    size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            const uint64_t wa = loadWord(a.data() + i);
            const uint64_t wb = loadWord(b.data() + i);
            if (((wa | wb) & HighBits) == 0) {
                if (wa != wb && upperAsciiWord(wa) != upperAsciiWord(wb))
                    return false;
                prevA = static_cast<unsigned char>(a[i + 7]);
                prevB = static_cast<unsigned char>(b[i + 7]);
                i += 8;
                continue;
            }
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (upperByte(ca, prevA) != upperByte(cb, prevB))
            return false;
        prevA = ca;
        prevB = cb;
        ++i;
    }
    return true;
}

} // namespace IniText
