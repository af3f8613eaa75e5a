// Loads and queries a generated INI file of about 50 MB with TMemIniFile and with QSettings, and
// compares both with the floor of reading the file and counting its lines. Then the cold case a
// user meets: a fresh process that loads a generated composites file of about 41 MB (120,000
// sections) and answers its first lookup, against a fresh process that reads the file and counts
// its lines, with the peak memory of each.
//
// Usage: bench_ini [folder]   (the files are generated in the folder, by default a temporary one)
//        bench_ini --cold-only [folder]       (the cold runs alone)
//        bench_ini --cold load|floor <file>   (one cold run, in the process the benchmark starts)

#include "FileIO.h"
#include "IniText.h"
#include "TxIniFiles.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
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

// The floor: the file read into memory (the way TMemIniFile reads it) and its lines counted.
size_t readAndCountLines(const std::string &path, size_t &bytes)
{
    FileIO::FileBytes file;
    if (FileIO::readFile(path, file) != 0)
        return 0;
    bytes = file.size;
    return size_t(std::count(file.data.get(), file.data.get() + file.size, '\n'));
}

// ---- cold runs --------------------------------------------------------------------------------

constexpr int ColdSectionCount = 120000;
constexpr int ColdRuns = 7;

// A composites file as the designer writes it: results, then the layers, 3 to 14 of them.
std::string generateComposites()
{
    static const char *const materials[]
        = {"Brick, common",      "Concrete, dense cast", "Plaster, lightweight",
           "Mineral wool batts", "Timber, softwood",     "Render, cement sand",
           "Blockwork, aerated", "Air gap, unventilated"};
    std::mt19937 rng(4242);
    std::string text;
    text.reserve(size_t(48) << 20);
    char buf[200];
    for (int s = 0; s < ColdSectionCount; ++s) {
        const unsigned r = rng();
        const int count = 3 + int(r % 12);
        std::snprintf(buf, sizeof buf,
                      "[External wall type %06d]\r\nUo=0.%04u\r\nCw=%u.%u\r\ne=0.%02u\r\n"
                      "Lo=%u.%u\r\nCount=%d\r\n",
                      s, r % 10000, 20 + r % 200, r % 10, r % 100, 150 + r % 300, r % 10, count);
        text += buf;
        for (int i = 1; i <= count; ++i) {
            const unsigned m = rng();
            std::snprintf(buf, sizeof buf, "Line%d=%s, %u.%u\r\n", i, materials[m % 8], 5 + m % 300,
                          m % 10);
            text += buf;
        }
        text += "\r\n";
    }
    return text;
}

// The peak resident memory of this process in KiB. (getrusage's figure would not do: after a
// fork and exec it still holds the peak of the process that forked.)
long peakKiB()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib;
}

// One cold run in this fresh process: prints the milliseconds of the work, the peak memory of the
// process in KiB and a checksum that keeps the work from being optimised away.
int coldChild(const std::string &what, const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    size_t check = 0;
    if (what == "floor") {
        size_t bytes = 0;
        check = readAndCountLines(path, bytes);
    } else if (what == "load") {
        // The load and the first answer: the database is opened to be asked something.
        TMemIniFile ini(path);
        check = ini.ReadText("External wall type 060000", "Uo", "").size();
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
        std::printf("%.3f %ld %zu\n", ms, peakKiB(), check);
        std::fflush(stdout);
        // Freeing a large structure is not part of the load; the program would go on using it.
        std::_Exit(0);
    } else {
        return 2;
    }
    const double ms
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
    std::printf("%.3f %ld %zu\n", ms, peakKiB(), check);
    return 0;
}

struct ColdRun
{
    double ms = 0;        // the work, measured inside the process
    double processMs = 0; // the whole process, start to exit, measured from outside
    long peakKiB = 0;
};

// Runs this program once more as `bench_ini --cold what file`.
bool runCold(const char *self, const char *what, const std::string &path, ColdRun &run)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, "--cold", what, path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char buf[256] = {};
    size_t got = 0;
    ssize_t r;
    while (got < sizeof buf - 1 && (r = read(out[0], buf + got, sizeof buf - 1 - got)) > 0)
        got += size_t(r);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.processMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
    size_t check = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
           && std::sscanf(buf, "%lf %ld %zu", &run.ms, &run.peakKiB, &check) == 3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int coldBenchmark(const std::string &folder)
{
    const char *self = "/proc/self/exe";
    const std::string path = folder + "/composition.dat";
    {
        const std::string text = generateComposites();
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    size_t bytes = 0;
    const size_t lines = readAndCountLines(path, bytes);
    const double mb = double(bytes) / (1024.0 * 1024.0);

    std::vector<double> floorMs, loadMs, floorProcess, loadProcess;
    long floorPeak = 0, loadPeak = 0;
    for (int i = 0; i < ColdRuns; ++i) {
        ColdRun floorRun, loadRun;
        if (!runCold(self, "floor", path, floorRun) || !runCold(self, "load", path, loadRun)) {
            std::fprintf(stderr, "a cold run failed\n");
            return 1;
        }
        floorMs.push_back(floorRun.ms);
        loadMs.push_back(loadRun.ms);
        floorProcess.push_back(floorRun.processMs);
        loadProcess.push_back(loadRun.processMs);
        floorPeak = std::max(floorPeak, floorRun.peakKiB);
        loadPeak = std::max(loadPeak, loadRun.peakKiB);
    }
    const double fileKiB = double(bytes) / 1024.0;
    std::printf("\ncold: a fresh process per run, wall-clock times, median of %d runs each\n",
                ColdRuns);
    std::printf("file: %.1f MB, %zu lines, %d sections of composites\n", mb, lines,
                ColdSectionCount);
    std::printf("floor, read file + count lines:       %8.1f ms  (whole process %6.1f ms)  "
                "peak %6.1f MB = %.2f x file\n",
                median(floorMs), median(floorProcess), double(floorPeak) / 1024.0,
                double(floorPeak) / fileKiB);
    std::printf("TMemIniFile load + first ReadText:    %8.1f ms  (whole process %6.1f ms)  "
                "peak %6.1f MB = %.2f x file\n",
                median(loadMs), median(loadProcess), double(loadPeak) / 1024.0,
                double(loadPeak) / fileKiB);
    std::printf("whole process ratio: %.2f x floor\n", median(loadProcess) / median(floorProcess));
    std::printf("cold load: %.2f x floor, memory: %.2f x file\n", median(loadMs) / median(floorMs),
                double(loadPeak) / fileKiB);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--cold") == 0)
        return coldChild(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "--cold-only") == 0) {
        QTemporaryDir temp;
        return coldBenchmark(argc > 2 ? argv[2] : temp.path().toStdString());
    }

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
    std::fflush(stdout);

    // The warm objects go before the cold runs, so that they do not share the machine's memory.
    settings.reset();
    ini.reset();
    std::remove(path.c_str());
    return coldBenchmark(folder);
}
