#pragma once

// Runs ini_helper (see ini_helper.cpp), the second program of the INI tests.

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

// The ordinary user the tests act as when they run as root: every permission check passes for
// root, so what a user may not do can only be seen as another user.
constexpr int OrdinaryUid = 65534; // nobody
constexpr int OrdinaryGid = 65534; // nogroup

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

struct HelperResult
{
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// The helper as a started process; `asOrdinaryUser` runs it as nobody when the test is root.
inline std::unique_ptr<QProcess> startHelper(const QStringList &args, bool asOrdinaryUser = false)
{
    auto process = std::make_unique<QProcess>();
    if (asOrdinaryUser && runningAsRoot()) {
        QStringList all{"--reuid=" + QString::number(OrdinaryUid),
                        "--regid=" + QString::number(OrdinaryGid), "--clear-groups", "--",
                        STRATIVO_INI_HELPER};
        all += args;
        process->start("setpriv", all);
    } else {
        process->start(STRATIVO_INI_HELPER, args);
    }
    process->waitForStarted(10000);
    return process;
}

inline HelperResult runHelper(const QStringList &args, bool asOrdinaryUser = false,
                              int timeoutMs = 30000)
{
    const std::unique_ptr<QProcess> process = startHelper(args, asOrdinaryUser);
    HelperResult result;
    if (!process->waitForFinished(timeoutMs)) {
        process->kill();
        process->waitForFinished();
        result.out = "timed out";
        return result;
    }
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.out = process->readAllStandardOutput().toStdString();
    result.err = process->readAllStandardError().toStdString();
    return result;
}

// Hands a path over to the ordinary user (when the test is root) with the given mode.
inline bool giveToOrdinaryUser(const std::string &path, mode_t mode)
{
    if (runningAsRoot() && ::chown(path.c_str(), OrdinaryUid, OrdinaryGid) != 0)
        return false;
    return ::chmod(path.c_str(), mode) == 0;
}

inline mode_t modeOf(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace TestSupport
