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

} // namespace

namespace {

constexpr size_t LargeBlock = size_t(1) << 20;
constexpr size_t LargePage = size_t(2) << 20;
// Before the memory handed out: how much was mapped (0 when it came from the heap). Its size
// keeps the memory aligned for any type.
constexpr size_t LargeHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;

} // namespace

void *acquireLarge(size_t size)
{
    if (size > SIZE_MAX - LargeHeader)
        throw std::bad_alloc();
    size_t total = size + LargeHeader;
    // A block a little short of whole large pages gets them whole: one page fault instead of
    // hundreds, for at most an eighth more memory.
    const size_t pages = (total + LargePage - 1) / LargePage * LargePage;
    if (total >= LargeBlock && pages - total <= total / 8)
        total = pages;
    char *base = nullptr;
    size_t mapped = 0;
    if (total >= LargeBlock) {
        // Large pages cover only the whole, aligned ones inside a mapping: start it on such a
        // boundary. The end stays where it is, so the memory in use does not grow.
        const size_t slack = LargePage;
        void *p = ::mmap(nullptr, total + slack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            auto *raw = static_cast<char *>(p);
            const auto address = reinterpret_cast<uintptr_t>(raw);
            char *aligned = raw + ((LargePage - address % LargePage) % LargePage);
            if (aligned > raw)
                ::munmap(raw, size_t(aligned - raw));
            if (aligned + total < raw + total + slack)
                ::munmap(aligned + total, size_t(raw + total + slack - (aligned + total)));
            // Only advice: without large pages the mapping works the same.
            ::madvise(aligned, total, MADV_HUGEPAGE);
            base = aligned;
            mapped = total;
        }
    }
    if (!base) {
        base = static_cast<char *>(std::malloc(total));
        if (!base)
            throw std::bad_alloc();
    }
    std::memcpy(base, &mapped, sizeof mapped);
    return base + LargeHeader;
}

void releaseLarge(void *p) noexcept
{
    if (!p)
        return;
    char *base = static_cast<char *>(p) - LargeHeader;
    size_t mapped;
    std::memcpy(&mapped, base, sizeof mapped);
    if (mapped)
        ::munmap(base, mapped);
    else
        std::free(base);
}

std::shared_ptr<char> allocateLarge(size_t size)
{
    return std::shared_ptr<char>(static_cast<char *>(acquireLarge(size)), releaseLarge);
}

namespace {

mode_t defaultFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

namespace {

FileIdentity identityOfStat(const struct stat &st)
{
    const auto ns = [](const timespec &t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true, uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), ns(st.st_mtim),
            ns(st.st_ctim)};
}

} // namespace

FileIdentity identityOf(const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return identityOfStat(st);
}

int readFile(const std::string &path, FileBytes &out)
{
    FileIdentity identity;
    return readFile(path, out, identity);
}

int readFile(const std::string &path, FileBytes &out, FileIdentity &identity)
{
    out = FileBytes();
    identity = FileIdentity();
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0)
        return errno;
    struct stat st;
    if (::fstat(f.fd, &st) != 0)
        return errno;
    identity = identityOfStat(st);
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    // Sized from fstat, but read until the end so that a file that grows or a special file with
    // no size still reads whole.
    size_t capacity = st.st_size > 0 ? size_t(st.st_size) + 1 : 4096;
    std::shared_ptr<char> buf = allocateLarge(capacity);
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            const size_t bigger = capacity * 2;
            std::shared_ptr<char> grown = allocateLarge(bigger);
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

namespace {

// The file a write of `path` replaces: a symbolic link's target, else the path itself.
std::string writeTarget(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

std::string folderPart(const std::string &target)
{
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : target.substr(0, slash);
}

} // namespace

std::string folderOfFile(const std::string &path)
{
    return folderPart(writeTarget(path));
}

FolderLock::FolderLock(const std::string &folder)
{
    m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int writeFileAtomic(const std::string &path, std::string_view bytes)
{
    if (path.empty())
        return ENOENT;
    const std::string target = writeTarget(path);
    struct stat st;
    const size_t slash = target.rfind('/');
    const std::string dir = folderPart(target);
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
