#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// Points HOME, XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR at a fresh folder below the system's
// temporary folder, so that no test reads or writes the user's own files; XDG_RUNTIME_DIR too,
// so that Qt makes no folder of its own in the temporary folder. The folder is removed
// when the process ends (not by a child it forks); homes of test programs that crashed are
// removed by the next one.
void isolateHome();

// A test program's main: the offscreen platform and a private home before the application
// object `App` exists, then every test.
template<class App>
int runAllTests(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    isolateHome();
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The isolated home folder made by isolateHome(), ending without a separator.
QString homeFolder();

// Reads or writes a whole file as bytes; readFile gives an empty string for a missing file.
std::string readFile(const QString &path);
void writeFile(const QString &path, const std::string &bytes);

// A file's permission bits, 0 when it cannot be reached.
unsigned modeOf(const std::string &path);

// Switches the C library's locale for the lifetime of the object; `available` tells whether the
// named locale exists on this machine.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char *name);
    ~ScopedLocale();
    bool available() const { return m_available; }

private:
    std::string m_saved;
    bool m_available = false;
};

} // namespace TestSupport
