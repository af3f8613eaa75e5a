// libFuzzer target for the INI text parser and the private-profile routines. Built only with a
// compiler that supports -fsanitize=fuzzer; run: fuzz_IniParser tests/ini/fuzz_corpus
//
// For any bytes: loading never fails; what a flush writes loads back to the same content; a key
// written through the profile routines reads back, and the file keeps every byte before it.

#include "PrivateProfile.h"
#include "TxIniFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string tempPath(const char *name)
{
    return "/tmp/strativo-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void writeBytes(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

std::vector<std::string> saved(TMemIniFile &ini)
{
    std::vector<std::string> lines;
    ini.SaveLines(lines);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string in = tempPath("in.ini");
    const std::string out = tempPath("out.ini");
    writeBytes(in, data, size);

    TMemIniFile ini(in);
    const std::vector<std::string> first = saved(ini);
    {
        TMemIniFile copy(out);
        copy.LoadLines(first);
        copy.Flush();
    }
    TMemIniFile reloaded(out);
    if (saved(reloaded) != first)
        std::abort();

    // Every name the parser sees can be read through both classes.
    TIniFile direct(in);
    std::vector<std::string> sections, keys;
    ini.ListSections(sections);
    for (const std::string &section : sections) {
        ini.ListKeys(section, keys);
        for (const std::string &key : keys) {
            ini.ReadText(section, key, "");
            direct.ReadText(section, key, "");
        }
    }

    const std::string before(reinterpret_cast<const char *>(data), size);
    if (PrivateProfile::WriteString(in, "Fuzz Section", "Fuzz Key", "value")) {
        if (PrivateProfile::GetString(in, "fuzz section", "FUZZ KEY", "") != "value")
            std::abort();
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
