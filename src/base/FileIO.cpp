#include "FileIO.h"

#include "LargeMemory.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIO {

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

std::shared_ptr<char> allocateLarge(size_t size)
{
    return std::shared_ptr<char>(static_cast<char *>(LargeMemory::acquireLarge(size)),
                                 LargeMemory::releaseLarge);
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

} // namespace FileIO
