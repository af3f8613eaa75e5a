#pragma once

// Checks of what is written into INI text: a name or value the file would not give back as
// written is refused with EIniFileException before anything is written.

#include <string>

namespace IniWriteChecks {

// A section name, key or value (when not null) that would break its line in two, or turn it
// into a comment or a section header.
void checkEntry(const std::string &fileName, const std::string &section, const std::string &key,
                const std::string *value);
// The same, and a blank section name or key, which the profile routines cannot find again.
void checkProfileEntry(const std::string &fileName, const std::string &section,
                       const std::string &key, const std::string &value);

} // namespace IniWriteChecks
