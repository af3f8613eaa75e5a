#include "IniWriteChecks.h"

#include "IniText.h"
#include "TxIniFiles.h"

namespace {

using IniText::trim;

// The text with control bytes shown as "?", for messages.
std::string printable(std::string_view s)
{
    std::string out(s);
    for (char &c : out) {
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    }
    return out;
}

bool holdsLineBreakOrNul(std::string_view s)
{
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

namespace IniWriteChecks {

// A section name, key or value that would not come back as written from the file text: it would
// break the line in two, or turn it into a comment or a section header. Anything a file can hold
// passes, so that lines read from one file can always be written into another.
void checkEntry(const std::string &fileName, const std::string &section, const std::string &key,
                const std::string *value)
{
    if (holdsLineBreakOrNul(section)) {
        throw EIniFileException("Cannot write section \"" + printable(section) + "\" to " + fileName
                                + ": a section name may not contain a line break or a NUL "
                                  "character");
    }
    const std::string_view k = trim(key);
    const std::string_view v = value ? trim(*value) : std::string_view();
    if (holdsLineBreakOrNul(key) || key.find('=') != std::string::npos
        || (!k.empty() && k.front() == ';')
        || (!k.empty() && k.front() == '[' && !v.empty() && v.back() == ']')) {
        throw EIniFileException("Cannot write key \"" + printable(key) + "\" to " + fileName
                                + ": a key may not contain \"=\", a line break or a NUL "
                                  "character, nor start with \";\", nor start with \"[\" when "
                                  "its value ends with \"]\"");
    }
    if (value && holdsLineBreakOrNul(*value)) {
        throw EIniFileException("Cannot write the value of key \"" + printable(key) + "\" to "
                                + fileName
                                + ": a value may not contain a line break or a NUL character");
    }
}

// A write the file text could not give back under the same names.
void checkProfileEntry(const std::string &fileName, const std::string &section,
                       const std::string &key, const std::string &value)
{
    checkEntry(fileName, section, key, &value);
    if (trim(section).empty() || trim(key).empty()) {
        throw EIniFileException("Cannot write key \"" + printable(key) + "\" of section \""
                                + printable(section) + "\" to " + fileName
                                + ": section name and key may not be blank");
    }
}

} // namespace IniWriteChecks
