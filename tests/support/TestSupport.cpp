#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <clocale>
#include <cstdlib>
#include <stdexcept>

namespace TestSupport {

namespace {
QString g_home;
}

void isolateHome()
{
    std::string templ = QDir::tempPath().toStdString() + "/strativo-test-home-XXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary home folder");
    g_home = QString::fromStdString(templ);
    QDir(g_home).mkpath("Documents");
    QDir(g_home).mkpath(".config");
    setenv("HOME", templ.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (templ + "/.config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (templ + "/Documents").c_str(), 1);
    setenv("XDG_DATA_HOME", (templ + "/.local/share").c_str(), 1);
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
