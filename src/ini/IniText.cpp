#include "IniText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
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

namespace {

constexpr std::string_view TemporaryMarker = ".strativo-tmp-";
constexpr size_t TemporarySuffixLength = 6;

// ".<file>.strativo-tmp-XXXXXX"
bool isTemporaryName(std::string_view name)
{
    const size_t tail = TemporaryMarker.size() + TemporarySuffixLength;
    return name.size() > tail + 1 && name.front() == '.'
           && name.substr(name.size() - tail, TemporaryMarker.size()) == TemporaryMarker;
}

std::string temporaryName(const std::string &dir, const std::string &base)
{
    static constexpr char Letters[]
        = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[TemporarySuffixLength];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        // No entropy yet (early boot): the time and the process still make clashes rare, and a
        // clash only means another try.
        timespec ts;
        ::clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t mix = uint64_t(ts.tv_nsec) ^ (uint64_t(ts.tv_sec) << 30) ^ uint64_t(::getpid());
        for (unsigned char &r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string name = dir + "/." + base;
    name.append(TemporaryMarker);
    for (const unsigned char r : random)
        name.push_back(Letters[r % (sizeof Letters - 1)]);
    return name;
}

// The new content of a file while it is written: unnamed where the file system allows, and
// locked from its creation until it is renamed, so that removeStaleTemporaryFiles never takes
// it for the leftover of a killed writer.
struct TemporaryFile
{
    Fd fd;
    std::string name; // empty while unnamed

    ~TemporaryFile()
    {
        if (!name.empty())
            ::unlink(name.c_str());
    }

    int create(const std::string &dir, const std::string &base, mode_t mode)
    {
#ifdef O_TMPFILE
        fd.fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd.fd >= 0) {
            ::flock(fd.fd, LOCK_EX);
            return 0;
        }
        // Kernels and file systems without unnamed files say so in these ways.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
#endif
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = temporaryName(dir, base);
            fd.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd.fd >= 0) {
                ::flock(fd.fd, LOCK_EX);
                name = std::move(path);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // Gives a complete unnamed file its temporary name, ready to be renamed.
    int giveName(const std::string &dir, const std::string &base)
    {
        if (!name.empty())
            return 0;
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd.fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = temporaryName(dir, base);
            int err = 0;
            if (::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                err = errno;
                // Without /proc, link the descriptor itself (a privilege most callers lack).
                if (err == ENOENT)
                    err = ::linkat(fd.fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0
                                                                                          : errno;
            }
            if (err == 0) {
                name = std::move(path);
                return 0;
            }
            if (err != EEXIST)
                return err;
        }
        return EEXIST;
    }
};

} // namespace

int removeStaleTemporaryFiles(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        Fd f{::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
        // A writer at work holds the lock.
        if (f.fd < 0 || ::flock(f.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // The name may have been renamed away, or taken by a new writer, since it was opened.
        struct stat held, named;
        if (::fstat(f.fd, &held) == 0
            && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(named.st_mode) && held.st_ino == named.st_ino && held.st_dev == named.st_dev
            && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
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
    // Renaming over a file needs only the folder's permission; the file's own decides here.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    const mode_t mode = exists ? (st.st_mode & 07777) : defaultFileMode();

    removeStaleTemporaryFiles(dir);
    TemporaryFile temp;
    if (const int err = temp.create(dir, base, mode & 0777))
        return err;
    if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        // Keep the owner where the caller may (root), else at least the group. Keeping neither is
        // no failure: the file becomes the caller's, as an editor's new copy would.
        const bool kept = ::fchown(temp.fd.fd, st.st_uid, st.st_gid) == 0
                          || ::fchown(temp.fd.fd, uid_t(-1), st.st_gid) == 0;
        static_cast<void>(kept);
    }
    if (::fchmod(temp.fd.fd, mode) != 0)
        return errno;
    if (!writeAll(temp.fd.fd, bytes.data(), bytes.size()))
        return errno;
    if (::fsync(temp.fd.fd) != 0)
        return errno;
    if (const int err = temp.giveName(dir, base))
        return err;
    if (::rename(temp.name.c_str(), target.c_str()) != 0)
        return errno;
    temp.name.clear();
    // Make the rename itself durable. The new file is in place already, so a folder that cannot
    // be synced does not make the write fail.
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (d.fd >= 0)
        ::fsync(d.fd);
    return 0;
}

} // namespace IniText
