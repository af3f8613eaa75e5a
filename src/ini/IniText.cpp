#include "IniText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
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

void upperInto(char *out, std::string_view s)
{
    unsigned char prev = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        const unsigned char original = c;
        if (c >= 'a' && c <= 'z')
            c -= 32;
        else if (prev == Utf8Latin1Lead && isFoldableLatin1Tail(c))
            c -= 0x20;
        out[i] = char(c);
        prev = original;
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
    unsigned char prevA = 0, prevB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        const unsigned char ra = ca, rb = cb;
        if (ca >= 'a' && ca <= 'z')
            ca -= 32;
        else if (prevA == Utf8Latin1Lead && isFoldableLatin1Tail(ca))
            ca -= 0x20;
        if (cb >= 'a' && cb <= 'z')
            cb -= 32;
        else if (prevB == Utf8Latin1Lead && isFoldableLatin1Tail(cb))
            cb -= 0x20;
        if (ca != cb)
            return false;
        prevA = ra;
        prevB = rb;
    }
    return true;
}

std::string errorText(int err)
{
    char buf[256];
    // The GNU strerror_r returns the message, possibly in its own storage.
    return strerror_r(err, buf, sizeof buf);
}

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// A buffer for file bytes. Large ones are mapped with huge pages where the system allows: a
// loaded file stays in memory and is looked into at random, so fewer, larger pages make both
// loading and lookups faster.
std::shared_ptr<char> allocateBuffer(size_t size)
{
    constexpr size_t HugePage = size_t(2) << 20;
    if (size >= HugePage) {
        void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            // Only advice: without huge pages the mapping works the same.
            ::madvise(p, size, MADV_HUGEPAGE);
            return std::shared_ptr<char>(static_cast<char *>(p),
                                         [size](char *q) { ::munmap(q, size); });
        }
    }
    return std::shared_ptr<char>(new char[size], std::default_delete<char[]>());
}

mode_t defaultFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

int readFile(const std::string &path, FileBytes &out)
{
    out = FileBytes();
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return errno;
    struct stat st;
    if (::fstat(f.fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // Sized from fstat, but read until the end so that a file that grows or a special file with
    // no size still reads whole.
    size_t capacity = st.st_size > 0 ? size_t(st.st_size) + 1 : 4096;
    std::shared_ptr<char> buf = allocateBuffer(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            const size_t bigger = capacity * 2;
            std::shared_ptr<char> grown = allocateBuffer(bigger);
            std::memcpy(grown.get(), buf.get(), size);
            buf = std::move(grown);
            capacity = bigger;
        }
        const ssize_t r = ::read(f.fd, buf.get() + size, capacity - size);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (r == 0)
            break;
        size += size_t(r);
    }
    out.data = std::move(buf);
    out.size = size;
    return 0;
}

int writeFileAtomic(const std::string &path, std::string_view bytes)
{
    if (path.empty())
        return ENOENT;
    std::string target = path;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0               ? std::string("/")
                                                       : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return EISDIR;
    // The rename would replace a file the user may not write, read-only ones included: refuse
    // the write as writing the file in place would be refused.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    const mode_t mode = exists ? (st.st_mode & 07777) : defaultFileMode();

    std::string temp = dir + "/." + base + ".tmp-XXXXXX";
    Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
    if (f.fd < 0)
        return errno;
    auto fail = [&temp](int err) {
        ::unlink(temp.c_str());
        return err;
    };
    if (::fchmod(f.fd, mode) != 0)
        return fail(errno);
    if (!writeAll(f.fd, bytes.data(), bytes.size()))
        return fail(errno);
    if (::fsync(f.fd) != 0)
        return fail(errno);
    if (::close(f.release()) != 0)
        return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);
    // Make the rename itself durable. The new file is in place already, so a folder that cannot
    // be synced does not make the write fail.
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0)
        ::fsync(d.fd);
    return 0;
}

} // namespace IniText
