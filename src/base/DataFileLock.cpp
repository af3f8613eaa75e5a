#include "DataFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string programName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Per thread: a window's hook is never called from another thread's wait.
thread_local DataFileLock::WaitHook waitHook;

} // namespace

DataFileLock::DataFileLock(std::string dataFile)
    : m_dataFile(std::move(dataFile)), m_lockFile(m_dataFile + ".lock")
{}

DataFileLock::~DataFileLock()
{
    Release();
}

DataFileLock::Result DataFileLock::TryAcquire()
{
    if (IsHeld())
        return Result::Acquired;
    // A holder releasing the lock removes the file between our open and our lock; the lock we
    // got is then on a file nobody else will look at, so open the name again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = ::open(m_lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        // A lock file another user left behind may be read-only for us; reading is enough to lock.
        if (fd < 0 && errno == EACCES)
            fd = ::open(m_lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            m_error = errno;
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                return Result::Busy;
            m_error = err;
            return Result::Failed;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(m_lockFile.c_str(), &named) == 0
            && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            m_fd = fd;
            // Only for messages: a holder that cannot say who it is still holds the lock.
            const std::string who = std::to_string(::getpid()) + " " + programName() + "\n";
            if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, who.data(), who.size(), 0) < 0)
                m_error = errno;
            return Result::Acquired;
        }
        ::close(fd);
    }
    return Result::Busy;
}

DataFileLock::WaitHook DataFileLock::SetWaitHook(WaitHook hook)
{
    std::swap(waitHook, hook);
    return hook;
}

DataFileLock::Result DataFileLock::Acquire(std::chrono::milliseconds timeout)
{
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timeout;
    // A copy: the hook may set another one.
    const WaitHook hook = waitHook;
    const auto waited = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    };
    bool waiting = false;
    for (;;) {
        const Result result = TryAcquire();
        if (result != Result::Busy || std::chrono::steady_clock::now() >= deadline) {
            if (waiting && hook)
                hook(*this, waited(), true);
            return result;
        }
        waiting = true;
        if (hook)
            hook(*this, waited(), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void DataFileLock::Release()
{
    if (!IsHeld())
        return;
    // Removed while still locked, so that nobody takes a lock on a name about to go.
    ::unlink(m_lockFile.c_str());
    ::close(m_fd);
    m_fd = -1;
}

std::string DataFileLock::Holder() const
{
    std::ifstream file(m_lockFile);
    std::string pid, name;
    if (!(file >> pid))
        return {};
    std::getline(file >> std::ws, name);
    return "process " + pid + (name.empty() ? "" : " (" + name + ")");
}
