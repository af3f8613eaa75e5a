// The composite designer's data work on a large database: a generated materials database of 500
// materials and a composites database of 1,000 composites of 3 to 12 layers. Times, in wall
// time (the writes wait for the disk): reading one composite into the layer table with its
// calculation, and refreshing all 1,000 composites (each read and calculated, then all
// rewritten in one atomic change of the file); for comparison the same writing done as one
// atomic change per composite; and what one atomic rewrite of the file costs, with and
// without its fsync, which is where that comparison's time goes.
//
// Then the same through the designer window (offscreen): its Read of one composite into the
// layer table, its Refresh of all 1,000, and the section picker opening over the 1,000
// composite names, from the Read button to the picker's first paint.
//
// Then how the work grows with the database, at 500, 5,000 and 50,000 composites: strativo-calc's
// table of every composite and its --refresh (the program's own code, run in this process, its
// output kept in memory), the designer's Refresh of all composites without the window, and the
// floor of any of them: reading the file once and rewriting it once atomically. The last line
// gives strativo-calc's refresh and table at 50,000 composites.
//
// Usage: bench_designer [folder]   (the files are generated there, by default in a temporary
//                                   folder below the system's temporary folder)

#include "CalcProgram.h"
#include "CompositeData.h"
#include "FileIO.h"
#include "IniText.h"
#include "TxCompositeEd.h"
#include "TxIniSelect.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int MaterialCount = 500;
constexpr int CompositeCount = 1000;
constexpr int ReadRepeats = 50;
constexpr int ScalingCounts[] = {500, 5000, 50000};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string materialName(int i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "Material %03d, generated", i);
    return buf;
}

std::string compositeName(int i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "Composite %04d", i);
    return buf;
}

double secondsSince(Clock::time_point start)
{
    return msSince(start) / 1000;
}

void writeText(const std::string &file, std::string_view text)
{
    if (FileIO::writeFileAtomic(file, text) != 0) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

// Materials: one in ten a fixed resistance, the others conductive with a heat capacity.
std::string materialsText(std::mt19937 &random)
{
    std::uniform_real_distribution<double> k(0.02, 2.5), ro(20, 2500), cp(0.8, 2.0), R(0.04, 0.5);
    std::uniform_int_distribution<int> L(5, 300);
    std::string text = "; generated materials\r\n";
    for (int i = 0; i < MaterialCount; ++i) {
        char buf[256];
        if (i % 10 == 0)
            std::snprintf(buf, sizeof buf, "\r\n[%s]\r\nL=%d\r\nR=%.3f\r\n",
                          materialName(i).c_str(), L(random) / 10, R(random));
        else
            std::snprintf(buf, sizeof buf, "\r\n[%s]\r\nL=%d\r\nk=%.4f\r\nro=%.0f\r\ncp=%.3f\r\n",
                          materialName(i).c_str(), L(random), k(random), ro(random), cp(random));
        text += buf;
    }
    return text;
}

// Composites in random order, as a file edited over the years would hold them.
std::string compositesText(std::mt19937 &random, int count = CompositeCount)
{
    std::uniform_int_distribution<int> layers(3, 12), material(0, MaterialCount - 1),
        thickness(0, 3000);
    std::vector<int> order(size_t(count), 0);
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::string text;
    for (const int c : order) {
        const int n = layers(random);
        char head[160];
        std::snprintf(head, sizeof head,
                      "[%s]\r\nUo=0.3\r\nCw=50\r\ne=0.5\r\nLo=300\r\nCount=%d\r\n",
                      compositeName(c).c_str(), n);
        text += head;
        for (int i = 1; i <= n; ++i) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "Line%d=%s, %.1f\r\n", i,
                          materialName(material(random)).c_str(), thickness(random) / 10.0);
            text += buf;
        }
        text += "\r\n";
    }
    return text;
}

// One atomic replacement of a file as every write does it, with the fsync (`sync`) or, for
// comparison, the same steps without it.
double rewriteMs(const std::string &file, const std::string &bytes, bool sync)
{
    const Clock::time_point start = Clock::now();
    if (sync) {
        writeText(file, bytes);
    } else {
        const std::string temp = file + ".nosync";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
            std::fprintf(stderr, "cannot write %s\n", temp.c_str());
            std::exit(1);
        }
        ::close(fd);
        std::filesystem::rename(temp, file);
    }
    return msSince(start);
}

// Processor time of this process: the machine is shared, and the wall clock also counts the
// time other programs run.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// strativo-calc run in this process on the files; exits when it fails.
double calcSeconds(const std::vector<std::string> &args, size_t &outputBytes, double &cpuSeconds)
{
    std::ostringstream out, err;
    const Clock::time_point start = Clock::now();
    const double startCpu = cpuMs();
    const int status = RunCalc(args, out, err, "strativo-calc");
    const double seconds = secondsSince(start);
    cpuSeconds = (cpuMs() - startCpu) / 1000;
    if (status != 0) {
        std::fprintf(stderr, "strativo-calc %s: exit %d: %s\n", args.front().c_str(), status,
                     err.str().c_str());
        std::exit(1);
    }
    outputBytes = out.str().size();
    return seconds;
}

struct Scaling
{
    double table = 0, refresh = 0;
};

// The table, the refreshes and their floor at one size of the composites database.
Scaling scaling(const std::string &materialsFile, const std::string &compositesFile, int count,
                std::mt19937 &random)
{
    const std::string composites = compositesText(random, count);
    writeText(compositesFile, composites);
    const std::vector<std::string> files = {"--materials", materialsFile, "--composites",
                                            compositesFile};
    Scaling s;
    size_t tableBytes = 0, refreshBytes = 0;
    double tableCpu = 0, refreshCpu = 0;
    std::vector<std::string> args = files;
    s.table = calcSeconds(args, tableBytes, tableCpu);
    args.insert(args.begin(), "--refresh");
    s.refresh = calcSeconds(args, refreshBytes, refreshCpu);

    // The designer's Refresh without its window, from the same file.
    writeText(compositesFile, composites);
    TDesignerUnits units;
    TMaterialsDatabase materials(materialsFile);
    Clock::time_point start = Clock::now();
    const size_t refreshed = RefreshAllComposites(compositesFile, materials, units).size();
    const double designerRefresh = secondsSince(start);

    // The floor: the file read once and written once atomically.
    start = Clock::now();
    FileIO::FileBytes bytes;
    if (FileIO::readFile(compositesFile, bytes) != 0)
        std::exit(1);
    writeText(compositesFile, bytes.view());
    const double floor = secondsSince(start);

    std::printf("%6d composites (%.1f MB): strativo-calc table %.2f s (%.2f s processor, %.1f MB "
                "printed), --refresh %.2f s (%.2f s processor); designer's refresh of %zu without "
                "the window %.2f s; read and atomic rewrite of the file %.2f s\n",
                count, double(composites.size()) / 1e6, s.table, tableCpu,
                double(tableBytes) / 1e6, s.refresh, refreshCpu, refreshed, designerRefresh,
                floor);
    std::fflush(stdout);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    std::filesystem::path folder;
    bool own = false;
    if (argc > 1) {
        folder = argv[1];
    } else {
        folder = std::filesystem::temp_directory_path()
                 / ("bench_designer." + std::to_string(getpid()));
        own = true;
    }
    std::filesystem::create_directories(folder);
    const std::string materialsFile = (folder / "materials.dat").string();
    const std::string compositesFile = (folder / "composition.dat").string();

    std::mt19937 random(20240307);
    writeText(materialsFile, materialsText(random));
    const std::string composites = compositesText(random);
    writeText(compositesFile, composites);
    std::printf("materials.dat: %d materials, %zu bytes\n", MaterialCount,
                size_t(std::filesystem::file_size(materialsFile)));
    std::printf("composition.dat: %d composites of 3 to 12 layers, %zu bytes\n", CompositeCount,
                composites.size());

    TDesignerUnits units;
    TMaterialsDatabase materials(materialsFile);

    // Read: what the designer's Read does for one composite, the material names included.
    std::vector<double> reads;
    int rows = 0;
    for (int i = 0; i < ReadRepeats; ++i) {
        const std::string name = compositeName((i * 397) % CompositeCount);
        const Clock::time_point start = Clock::now();
        const std::vector<std::string> names = materials.ReadNames();
        const TCompositeReading reading = ReadComposite(compositesFile, name, materials, names,
                                                        units.Columns.Field(lcThickness));
        const TCompositeView view = ShowComposite(reading, units);
        reads.push_back(msSince(start));
        rows += int(view.Rows.size());
    }
    std::printf("read of one composite: median %.2f ms, slowest %.2f ms (%d reads, %d rows)\n",
                median(reads), *std::max_element(reads.begin(), reads.end()), ReadRepeats, rows);

    // Refresh: read and calculate every composite, then rewrite each one atomically.
    int shownCount = 0;
    Clock::time_point readingDone;
    const Clock::time_point start = Clock::now();
    const double startCpu = cpuMs();
    const std::vector<TCompositeView> views = RefreshAllComposites(
        compositesFile, materials, units, [&](const TCompositeReading &, const TCompositeView &) {
            if (++shownCount == CompositeCount)
                readingDone = Clock::now();
        });
    const double refreshMs = msSince(start);
    const double refreshCpuMs = cpuMs() - startCpu;
    const double readingMs = std::chrono::duration<double, std::milli>(readingDone - start).count();
    std::printf("refresh: %zu composites, %.0f ms reading and calculating, %.0f ms writing all "
                "in one atomic change; %.0f ms of processor time\n",
                views.size(), readingMs, refreshMs - readingMs, refreshCpuMs);

    // For comparison, the same refresh writing each composite in its own atomic change of the
    // file, as the designer's Refresh is described: from the same generated file.
    writeText(compositesFile, composites);
    double oneByOneMs = 0;
    {
        const Clock::time_point begin = Clock::now();
        TCompositesLock lock(compositesFile);
        for (const TCompositeView &view : views)
            lock.Write(RecordOf(view));
        oneByOneMs = msSince(begin);
    }
    std::printf("the same writing, one atomic change per composite: %.0f ms (%.2f ms a "
                "composite)\n",
                oneByOneMs, oneByOneMs / double(views.size()));

    // What one atomic rewrite of a file of this size costs, with and without its fsync.
    FileIO::FileBytes file;
    if (FileIO::readFile(compositesFile, file) != 0)
        return 1;
    const std::string bytes(file.view());
    const std::string probe = (folder / "probe.dat").string();
    std::vector<double> synced, unsynced;
    for (int i = 0; i < 100; ++i) {
        synced.push_back(rewriteMs(probe, bytes, true));
        unsynced.push_back(rewriteMs(probe, bytes, false));
    }
    std::printf("one atomic rewrite of %zu bytes: median %.2f ms with fsync, %.2f ms without "
                "(100 each)\n",
                bytes.size(), median(synced), median(unsynced));

    // Through the designer window. Its settings go to the benchmark's folder, not the user's.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((folder / "config").string()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    writeText(compositesFile, composites);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    TSelectSectionForm picker;
    SelectSectionForm = &picker;
    TCompositeEdForm designer(folder.string() + "/", nullptr);
    designer.ReadMaterialNames();

    std::vector<double> windowReads;
    for (int i = 0; i < ReadRepeats; ++i) {
        const std::string name = compositeName((i * 397) % CompositeCount);
        const Clock::time_point begin = Clock::now();
        designer.ReadComposite(name);
        windowReads.push_back(msSince(begin));
    }
    std::printf("designer window, Read of one composite: median %.2f ms, slowest %.2f ms\n",
                median(windowReads), *std::max_element(windowReads.begin(), windowReads.end()));

    // One recalculation, as every change of the table makes it, of a composite of 12 layers.
    std::string largest;
    for (int i = 0; i < CompositeCount && largest.empty(); ++i) {
        const TCompositeReading reading
            = ReadComposite(compositesFile, compositeName(i), materials, materials.ReadNames(),
                            units.Columns.Field(lcThickness));
        if (reading.Layers.size() == 12)
            largest = compositeName(i);
    }
    designer.ReadComposite(largest);
    std::vector<double> recalculations;
    for (int i = 0; i < 200; ++i) {
        const Clock::time_point begin = Clock::now();
        designer.CalcComposite();
        recalculations.push_back(msSince(begin));
    }
    std::printf("designer window, recalculation of a table of 12 layers: median %.3f ms, slowest "
                "%.3f ms (200 runs)\n",
                median(recalculations),
                *std::max_element(recalculations.begin(), recalculations.end()));

    std::vector<double> opens;
    for (int i = 0; i < 10; ++i) {
        double openMs = 0;
        const Clock::time_point begin = Clock::now();
        QTimer::singleShot(0, &picker, [&] {
            picker.repaint();
            openMs = msSince(begin);
            picker.reject();
        });
        designer.ReadBtnClick();
        opens.push_back(openMs);
    }
    std::printf("section picker over %zu composite names, Read button to first paint: median "
                "%.1f ms, slowest %.1f ms\n",
                designer.CompositeNames().size(), median(opens),
                *std::max_element(opens.begin(), opens.end()));

    const Clock::time_point refreshStart = Clock::now();
    designer.RefreshAllComposites();
    const double windowRefreshMs = msSince(refreshStart);
    std::printf("designer window, Refresh of all composites: %.0f ms\n", windowRefreshMs);
    SelectSectionForm = nullptr;

    std::printf("data only: refresh of %d composites: %.2f s, read: %.2f ms\n", CompositeCount,
                refreshMs / 1000, median(reads));
    std::printf("designer window: refresh of %d composites: %.2f s, read: %.2f ms\n",
                CompositeCount, windowRefreshMs / 1000, median(windowReads));

    Scaling atLargest;
    for (const int count : ScalingCounts)
        atLargest = scaling(materialsFile, compositesFile, count, random);
    if (own)
        std::filesystem::remove_all(folder);
    std::printf("refresh of %d composites: %.2f s, table: %.2f s\n", ScalingCounts[2],
                atLargest.refresh, atLargest.table);
    return 0;
}
