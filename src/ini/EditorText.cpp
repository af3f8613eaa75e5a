#include "EditorText.h"

#include "FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace EditorText {

namespace {

// Why a file of this kind is not read; empty for a regular file.
std::string RefusedKind(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "It is a folder, not a file.";
    if (S_ISFIFO(mode))
        return "It is a pipe, not a file.";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "It is a device, not a file.";
    if (S_ISSOCK(mode))
        return "It is a socket, not a file.";
    return "It is not a file.";
}

FileRead Failed(int err)
{
    FileRead read;
    read.Result = err == ENOENT ? FileRead::Outcome::Missing : FileRead::Outcome::Unreadable;
    read.Problem = FileIO::errorText(err) + ".";
    return read;
}

FileRead Refused(std::string why)
{
    FileRead read;
    read.Result = FileRead::Outcome::Unreadable;
    read.Problem = std::move(why);
    return read;
}

} // namespace

FileRead ReadFile(const std::string &path)
{
    // Looked at before opening, so that no device is opened at all; and again once open, in case
    // something else took the name in between.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return Failed(errno);
    if (std::string why = RefusedKind(st.st_mode); !why.empty())
        return Refused(std::move(why));
    // Not blocking: a pipe put in the file's place opens at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Failed(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        return Failed(errno);
    if (std::string why = RefusedKind(st.st_mode); !why.empty())
        return Refused(std::move(why));

    // Sized from fstat, but read until the end, so that a file that grows (or one the system
    // gives no size, as in /proc) still reads whole.
    FileRead read;
    size_t capacity = st.st_size > 0 ? size_t(st.st_size) + 1 : 4096;
    std::shared_ptr<char> buffer = FileIO::allocateLarge(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            const size_t bigger = capacity * 2;
            std::shared_ptr<char> grown = FileIO::allocateLarge(bigger);
            std::memcpy(grown.get(), buffer.get(), size);
            buffer = std::move(grown);
            capacity = bigger;
        }
        const ssize_t got = ::read(fd, buffer.get() + size, capacity - size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        if (got == 0)
            break;
        size += size_t(got);
    }
    read.Bytes.data = std::move(buffer);
    read.Bytes.size = size;
    return read;
}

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
