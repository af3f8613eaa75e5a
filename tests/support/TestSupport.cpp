#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <signal.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define STRATIVO_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRATIVO_LEAK_CHECK 1
#endif
#endif
#ifdef STRATIVO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace TestSupport {

namespace {
QString g_home;
std::string g_homePath; // kept apart from Qt, which may be gone when the process ends
pid_t g_homeOwner = 0;

void removeHome()
{
    // A forked child (a death test, a test that runs a program) ends before its parent is done.
    if (getpid() == g_homeOwner && !g_homePath.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_homePath, ignored);
    }
}
const std::string kHomePrefix = "strativo-test-home-";

#ifdef STRATIVO_LEAK_CHECK
// The threads of this process, the calling one included.
int threadCount()
{
    int count = 0;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// The leak check, at a fixed point of the end instead of the sanitizer's own, later one: main has
// returned, so the application object is gone and with it the toolkit's pooled threads (its
// destructor joins them). The checker stops every other thread to read its stack; a thread that
// has been joined may still be leaving the kernel's task list, and the checker must not meet it
// half-gone, so the check waits (briefly) until this thread is the only one.
void checkLeaksNow()
{
    if (getpid() != g_homeOwner)
        return;
    for (int wait = 0; wait < 200 && threadCount() > 1; ++wait)
        usleep(10 * 1000);
    if (const int others = threadCount() - 1; others > 0)
        std::fprintf(stderr, "leak check: %d other thread(s) still running\n", others);
    __lsan_do_leak_check();
}
#endif

// A test program that crashes never reaches its exit handler, so its home stays behind. Each home
// is named after the process that made it; the next test program removes the homes of processes
// that are gone (and those of the older naming, which carried no process id).
void removeHomesOfEndedPrograms(const std::filesystem::path &temp)
{
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(temp, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kHomePrefix, 0) != 0)
            continue;
        const std::string rest = name.substr(kHomePrefix.size());
        const size_t dash = rest.find('-');
        bool ended = true;
        if (dash != std::string::npos && dash > 0 && rest.find_first_not_of("0123456789") == dash) {
            const pid_t owner = pid_t(std::stol(rest.substr(0, dash)));
            ended = kill(owner, 0) != 0 && errno == ESRCH;
        }
        if (ended) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}
} // namespace

void isolateHome()
{
    removeHomesOfEndedPrograms(QDir::tempPath().toStdString());
    std::string templ
        = QDir::tempPath().toStdString() + "/" + kHomePrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary home folder");
    g_home = QString::fromStdString(templ);
    g_homePath = templ;
    g_homeOwner = getpid();
    std::atexit(removeHome);
#ifdef STRATIVO_LEAK_CHECK
    std::atexit(checkLeaksNow); // before removeHome: at-exit functions run last first
#endif
    QDir(g_home).mkpath("Documents");
    QDir(g_home).mkpath(".config");
    setenv("HOME", templ.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (templ + "/.config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (templ + "/Documents").c_str(), 1);
    setenv("XDG_DATA_HOME", (templ + "/.local/share").c_str(), 1);
    // Else Qt makes a runtime folder of its own in the temporary folder and leaves it there.
    QDir(g_home).mkpath("runtime");
    QFile::setPermissions(g_home + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (templ + "/runtime").c_str(), 1);
}

QString homeFolder()
{
    return g_home;
}

std::string readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    return std::string(data.constData(), size_t(data.size()));
}

void writeFile(const QString &path, const std::string &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file " + path.toStdString());
    f.write(bytes.data(), qint64(bytes.size()));
}

unsigned modeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ScopedLocale::ScopedLocale(const char *name)
{
    if (const char *cur = std::setlocale(LC_ALL, nullptr))
        m_saved = cur;
    m_available = std::setlocale(LC_ALL, name) != nullptr;
}

ScopedLocale::~ScopedLocale()
{
    std::setlocale(LC_ALL, m_saved.empty() ? "C" : m_saved.c_str());
}

} // namespace TestSupport
