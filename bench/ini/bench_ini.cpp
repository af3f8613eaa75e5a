// Loads and queries a generated INI file of about 50 MB with TMemIniFile and with QSettings, and
// compares both with the floor of reading the file and counting its lines.
//
// Usage: bench_ini [folder]   (the file is generated in the folder, by default a temporary one)

#include "TxIniFiles.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SectionCount = 100000;
constexpr int KeysPerSection = 10;
constexpr int LookupCount = 1000000;
constexpr int Repeats = 3;
constexpr int QtRepeats = 1; // slow enough to be steady

// CPU time of this thread: the machine may be shared, and the wall clock would count the time
// other programs run.
struct Clock
{
    using time_point = double;
    static double now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
};

double secondsSince(double start)
{
    return Clock::now() - start;
}

std::string sectionName(int s)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "Composite wall %06d", s);
    return buf;
}

std::string keyName(int k)
{
    static const char *const names[KeysPerSection]
        = {"Material1",  "Thickness1", "Material2",  "Thickness2",  "Material3",
           "Thickness3", "Material4",  "Thickness4", "Description", "Conductivity"};
    return names[k];
}

// About 50 MB: 100,000 sections of 10 keys with values like "Brick, common, 110.0" or "0.7712".
std::string generate()
{
    static const char *const materials[]
        = {"Brick, common",      "Concrete, dense cast", "Plaster, lightweight",
           "Mineral wool batts", "Timber, softwood",     "Render, cement sand",
           "Blockwork, aerated", "Air gap, unventilated"};
    std::mt19937 rng(12345);
    std::string text;
    text.reserve(size_t(56) << 20);
    char buf[160];
    for (int s = 0; s < SectionCount; ++s) {
        text.append("[").append(sectionName(s)).append("]\r\n");
        for (int k = 0; k < KeysPerSection; ++k) {
            const unsigned r = rng();
            if (k % 2 == 0 && k < 8) {
                std::snprintf(buf, sizeof buf, "%s, %u.%u, layer %u of the outer leaf of the wall",
                              materials[r % 8], 10 + r % 300, r % 10, k / 2 + 1);
            } else if (k == 8) {
                std::snprintf(buf, sizeof buf,
                              "External cavity wall type %u, built %u, brick and block with "
                              "partial fill insulation",
                              r % 1000, 1900 + r % 120);
            } else {
                std::snprintf(buf, sizeof buf, "0.%04u", r % 10000);
            }
            text += keyName(k) + "=" + buf + "\r\n";
        }
        text += "\r\n";
    }
    return text;
}

// The floor: the file read into memory and its lines counted.
size_t readAndCountLines(const std::string &path, size_t &bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    std::unique_ptr<char[]> buf(new char[size_t(size)]);
    size_t done = 0;
    while (done < size_t(size)) {
        const ssize_t r = ::read(fd, buf.get() + done, size_t(size) - done);
        if (r <= 0)
            break;
        done += size_t(r);
    }
    ::close(fd);
    bytes = done;
    return size_t(std::count(buf.get(), buf.get() + done, '\n'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const std::string folder = argc > 1 ? argv[1] : temp.path().toStdString();
    const std::string path = folder + "/bench.ini";

    {
        const std::string text = generate();
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
    }

    // Floor, best of several runs.
    size_t bytes = 0, lines = 0;
    double floorTime = 1e9;
    for (int i = 0; i < Repeats; ++i) {
        const auto t = Clock::now();
        lines = readAndCountLines(path, bytes);
        floorTime = std::min(floorTime, secondsSince(t));
    }
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("times are CPU times of this thread, best of %d runs for our load and the floor\n",
                Repeats);
    std::printf("file: %.1f MB, %zu lines, %d sections of %d keys\n", mb, lines, SectionCount,
                KeysPerSection);

    // TMemIniFile load, best of several runs; the last one is kept for the lookups.
    double loadTime = 1e9;
    std::unique_ptr<TMemIniFile> ini;
    for (int i = 0; i < Repeats; ++i) {
        ini.reset();
        const auto t = Clock::now();
        ini = std::make_unique<TMemIniFile>(path);
        loadTime = std::min(loadTime, secondsSince(t));
    }

    // The same random lookups for both.
    std::mt19937 rng(777);
    std::vector<std::pair<std::string, std::string>> lookups;
    std::vector<QString> qtLookups;
    lookups.reserve(LookupCount);
    qtLookups.reserve(LookupCount);
    for (int i = 0; i < LookupCount; ++i) {
        const int s = int(rng() % SectionCount);
        const int k = int(rng() % KeysPerSection);
        lookups.emplace_back(sectionName(s), keyName(k));
        qtLookups.push_back(QString::fromStdString(sectionName(s) + "/" + keyName(k)));
    }

    size_t found = 0;
    auto t = Clock::now();
    for (const auto &[section, key] : lookups)
        found += ini->ReadText(section, key, "").size();
    const double lookupTime = secondsSince(t);

    t = Clock::now();
    ini->Flush();
    const double flushTime = secondsSince(t);

    // QSettings: constructor plus every value read once, which makes it parse the whole file.
    double qtLoadTime = 1e9;
    std::unique_ptr<QSettings> settings;
    size_t qtValues = 0;
    std::vector<QString> allKeys;
    allKeys.reserve(size_t(SectionCount) * KeysPerSection);
    for (int s = 0; s < SectionCount; ++s) {
        for (int k = 0; k < KeysPerSection; ++k)
            allKeys.push_back(QString::fromStdString(sectionName(s) + "/" + keyName(k)));
    }
    for (int i = 0; i < QtRepeats; ++i) {
        settings.reset();
        qtValues = 0;
        t = Clock::now();
        settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
        for (const QString &key : allKeys)
            qtValues += settings->value(key).isValid() ? 1 : 0;
        qtLoadTime = std::min(qtLoadTime, secondsSince(t));
    }

    size_t qtFound = 0;
    t = Clock::now();
    for (const QString &key : qtLookups)
        qtFound += settings->value(key).isValid() ? 1 : 0;
    const double qtLookupTime = secondsSince(t);

    const double ns = 1e9 / LookupCount;
    std::printf("floor, read file + count lines:       %8.1f ms %8.0f MB/s\n", floorTime * 1e3,
                mb / floorTime);
    std::printf("TMemIniFile load:                     %8.1f ms %8.0f MB/s  (%.2f x floor)\n",
                loadTime * 1e3, mb / loadTime, loadTime / floorTime);
    std::printf("QSettings constructor + every value:  %8.1f ms %8.0f MB/s  (%zu values)\n",
                qtLoadTime * 1e3, mb / qtLoadTime, qtValues);
    std::printf("TMemIniFile Flush:                    %8.1f ms %8.0f MB/s\n", flushTime * 1e3,
                mb / flushTime);
    std::printf("TMemIniFile %d ReadText:         %8.1f ns/lookup  (%zu bytes found)\n",
                LookupCount, lookupTime * ns, found);
    std::printf("QSettings %d value():            %8.1f ns/lookup  (%zu found)\n", LookupCount,
                qtLookupTime * ns, qtFound);
    std::printf("lookup ratio (QSettings / ours): %.2f\n", qtLookupTime / lookupTime);
    std::printf("load ratio (QSettings / ours): %.2f\n", qtLoadTime / loadTime);
    return 0;
}
