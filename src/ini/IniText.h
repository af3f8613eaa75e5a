#pragma once

// Byte-level helpers shared by the INI file classes and the private-profile routines: trimming,
// case folding, line splitting, whole-file reads and atomic replacement of a file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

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
std::string upper(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The part of file bytes that is text: everything before the first NUL.
inline std::string_view textPart(std::string_view bytes)
{
    const void *nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul ? bytes.substr(0, static_cast<const char *>(nul) - bytes.data()) : bytes;
}

// Calls f(line, ending) for each line of `text`. Lines end at CR LF, a lone CR or a lone LF;
// `ending` is the line's end bytes (empty for a last line without one). Linear in the text size
// whatever its line ends.
template<class F>
void forEachLine(std::string_view text, F &&f)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    auto find = [end](const char *from, char c) {
        const void *hit = std::memchr(from, c, size_t(end - from));
        return hit ? static_cast<const char *>(hit) : end;
    };
    const char *lf = p < end ? find(p, '\n') : end;
    const char *cr = p < end ? find(p, '\r') : end;
    while (p < end) {
        if (lf < p)
            lf = find(p, '\n');
        if (cr < p)
            cr = find(p, '\r');
        const char *stop = lf < cr ? lf : cr;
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

// A whole file's bytes.
struct FileBytes
{
    std::unique_ptr<char[]> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// Reads a whole file. Returns 0 on success, otherwise the errno value (ENOENT for a missing
// file, EISDIR for a folder).
int readFile(const std::string &path, FileBytes &out);

// Replaces the file with `bytes` atomically: a temporary file in the same folder is written,
// synced and renamed over the target, so the target is always either the old or the new file.
// A symbolic link is followed and its target replaced; the file's permissions are kept. Returns 0
// on success, otherwise the errno value; on failure no temporary file is left.
int writeFileAtomic(const std::string &path, std::string_view bytes);

// The text of an errno value.
std::string errorText(int err);

} // namespace IniText
