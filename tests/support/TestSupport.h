#pragma once

#include <QString>
#include <string>

namespace TestSupport {

// Points HOME, XDG_CONFIG_HOME and XDG_DOCUMENTS_DIR at a fresh folder below the system's
// temporary folder, so that no test reads or writes the user's own files.
void isolateHome();

// The isolated home folder made by isolateHome(), ending without a separator.
QString homeFolder();

// Reads or writes a whole file as bytes; readFile gives an empty string for a missing file.
std::string readFile(const QString &path);
void writeFile(const QString &path, const std::string &bytes);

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
