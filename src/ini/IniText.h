#pragma once

// Byte-level helpers shared by the INI file classes and the private-profile routines: trimming,
// case folding, line splitting, whole-file reads and atomic replacement of a file.

#include "LargeMemory.h"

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

// A whole file's bytes.
struct FileBytes
{
    std::shared_ptr<char> data;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

// `size` bytes of uninitialised memory. Large blocks are mapped in large pages where the system
// allows: what a loaded file holds stays in memory and is looked into at random, so fewer, larger
// pages make both loading (fewer page faults) and lookups faster.
std::shared_ptr<char> allocateLarge(size_t size);

// Reads a whole file. Returns 0 on success, otherwise the errno value (ENOENT for a missing
// file, EISDIR for a folder).
int readFile(const std::string &path, FileBytes &out);

// What tells one state of a file from another without reading it: which file it is (device and
// inode), its size and its times of last change. A replaced file is another file; one changed in
// place has other times (to the file system's clock tick) or another size.
struct FileIdentity
{
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0;
    int64_t modified = 0, changed = 0; // nanoseconds

    bool operator==(const FileIdentity &) const = default;
};

// readFile that also tells the identity of the file it read, taken from the file it read.
int readFile(const std::string &path, FileBytes &out, FileIdentity &identity);
// The identity of the file at the path now (a symbolic link followed); not `exists` when there is
// none or it cannot be looked at.
FileIdentity identityOf(const std::string &path);

// Replaces the file with `bytes` atomically: the new content is written and synced in the same
// folder and renamed over the target, so the target is always either the old or the new file. A
// symbolic link is followed and its target replaced. An existing file keeps its permissions and,
// where the caller may set them, its owner and group. A file the caller may not write is refused
// (EACCES), also where the folder would allow replacing it. Returns 0 on success, otherwise the
// errno value; on failure the target is untouched and no temporary file is left.
//
// The new content has no name while it is written (an unnamed temporary file), and a name of the
// form ".<file>.strativo-tmp-XXXXXX" only for the moment between completing it and the rename. A
// writer killed in that moment leaves such a file behind; the next write to the same folder
// removes it. A name whose writer is still at work is never touched: the writer holds a lock on
// it until it is renamed.
int writeFileAtomic(const std::string &path, std::string_view bytes);

// An exclusive lock on a folder, held for the object's lifetime. A program that changes a file by
// reading it and writing it back holds the lock of the file's folder from the reading to the
// writing, so that another program's change made in between is not lost under its own. It is
// flock(2) on the folder itself: it leaves nothing behind and goes with a killed holder. A folder
// that cannot be opened or locked is not locked; the write that follows reports what is wrong.
class FolderLock
{
public:
    explicit FolderLock(const std::string &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int m_fd = -1;
};

// The folder that writeFileAtomic(path, ...) writes into: the folder of the path, or of its
// target when the path is a symbolic link.
std::string folderOfFile(const std::string &path);

// Removes the temporary files that killed writers left in the folder (see writeFileAtomic);
// writeFileAtomic calls it. Returns how many it removed.
int removeStaleTemporaryFiles(const std::string &folder);

// The text of an errno value.
std::string errorText(int err);

} // namespace IniText
