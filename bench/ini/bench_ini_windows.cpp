// How long the INI windows hold the user-interface thread: the INI text editor loading, showing,
// editing and saving a generated INI file of about 50 MB, against the floor of reading the file
// and against QPlainTextEdit taking the same text; the section picker filling, showing and
// finding in a list of 10,000 names; and its filter narrowing lists of 1,000 and 10,000 names as
// the user types.
//
// Usage: bench_ini_windows [folder]   (files are generated in the folder, by default a temporary
// one). Prints wall time (what the user waits) and CPU time of the thread (steadier on a shared
// machine), and the peak memory of the process.

#include "FileIO.h"
#include "IniText.h"
#include "QuilletEditor.h"
#include "TxIniSelect.h"
#include "TxQuillet.h"
#include "TxVerInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int SectionCount = 100000;
constexpr int KeysPerSection = 10;
constexpr int PickerNames = 10000;
constexpr int Repeats = 3;

double threadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Timing
{
    double wallMs;
    double cpuMs;
};

// Runs `step` once; then (when `paint`) lets the window paint before the clock stops, since the
// user waits for the picture, not for the call.
void waitExposed(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the window was not shown\n");
        std::exit(1);
    }
}

Timing measure(const std::function<void()> &step, QWidget *paint = nullptr)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadSeconds();
    step();
    if (paint) {
        paint->repaint();
        QApplication::processEvents();
    }
    return {double(wall.nsecsElapsed()) / 1e6, (threadSeconds() - cpu) * 1e3};
}

// The best of a few runs: the others carry the noise of a shared machine.
Timing best(const std::function<Timing()> &run)
{
    Timing t = run();
    for (int i = 1; i < Repeats; ++i) {
        const Timing next = run();
        t.wallMs = std::min(t.wallMs, next.wallMs);
        t.cpuMs = std::min(t.cpuMs, next.cpuMs);
    }
    return t;
}

void print(const char *what, const Timing &t)
{
    std::printf("%-48s %9.1f ms wall %9.1f ms cpu\n", what, t.wallMs, t.cpuMs);
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string generateIni()
{
    static const char *const keys[KeysPerSection]
        = {"Material1",  "Thickness1", "Material2",  "Thickness2",  "Material3",
           "Thickness3", "Material4",  "Thickness4", "Description", "Conductivity"};
    std::string text;
    text.reserve(52u << 20);
    char line[128];
    for (int s = 0; s < SectionCount; ++s) {
        std::snprintf(line, sizeof line, "[Composite wall %06d]\r\n", s);
        text += line;
        for (int k = 0; k < KeysPerSection; ++k) {
            std::snprintf(line, sizeof line, "%s=value %d of section %06d, some text\r\n", keys[k],
                          k, s);
            text += line;
        }
        text += "\r\n";
    }
    return text;
}

void benchEditor(const std::string &folder)
{
    const std::string file = folder + "/big.dat";
    {
        const std::string text = generateIni();
        if (FileIO::writeFileAtomic(file, text) != 0) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            std::exit(1);
        }
        std::printf("file: %.1f MB, %d lines\n", double(text.size()) / 1e6,
                    SectionCount * (KeysPerSection + 2));
    }
    std::printf("peak memory before the editor: %ld KiB\n", peakKiB());

    print("floor: read the file", best([&] {
              return measure([&] {
                  FileIO::FileBytes bytes;
                  FileIO::readFile(file, bytes);
              });
          }));

    TQuilletForm form(ProgramFileName(), std::string(), nullptr);
    form.resize(800, 600);
    form.show();
    waitExposed(&form);
    form.SetFileName(file);
    print("INI text editor: LoadFile and repaint",
          best([&] { return measure([&] { form.LoadFile(); }, &form); }));
    std::printf("peak memory with the file loaded: %ld KiB\n", peakKiB());

    TQuilletEditor *editor = form.Editor();
    editor->setFocus();
    print("  keystroke on the first line and repaint",
          best([&] { return measure([&] { QTest::keyClick(editor, Qt::Key_X); }, editor); }));
    print("  Ctrl+End to the last line and repaint",
          measure([&] { QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier); }, editor));
    print("  keystroke on the last line and repaint",
          best([&] { return measure([&] { QTest::keyClick(editor, Qt::Key_X); }, editor); }));
    print("  Line Numbers on and repaint",
          measure([&] { form.Action(QStringLiteral("LineNumbers1"))->trigger(); }, editor));
    print("  SaveFile (atomic write of the whole text)",
          best([&] { return measure([&] { form.SaveFile(); }); }));
    form.hide();

    // What a plain Qt text widget needs for the same text, for comparison.
    FileIO::FileBytes bytes;
    FileIO::readFile(file, bytes);
    const QString text = QString::fromUtf8(bytes.view().data(), qsizetype(bytes.size));
    QPlainTextEdit plain;
    plain.resize(800, 600);
    plain.show();
    waitExposed(&plain);
    print("comparison: QPlainTextEdit::setPlainText + repaint",
          measure([&] { plain.setPlainText(text); }, &plain));
    std::printf("peak memory at the end: %ld KiB\n", peakKiB());
}

void benchPicker()
{
    std::mt19937 random(42);
    std::vector<std::string> names;
    names.reserve(PickerNames);
    for (int i = 0; i < PickerNames; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %05u", (i % 3) ? "Brick, common" : "material",
                      unsigned(random() % 100000));
        names.emplace_back(name);
    }
    const std::string last = *std::max_element(names.begin(), names.end());

    TSelectSectionForm form;
    std::printf("\nsection picker, %d names\n", PickerNames);
    print("SetItems (copy, sort without case, fill)",
          best([&] { return measure([&] { form.SetItems(names); }); }));
    print("SelectItem of the last name",
          best([&] { return measure([&] { form.SelectItem(last); }); }));
    // Once: a second showing of a window already shown costs nothing.
    print("first show, activate and paint", measure(
                                                [&] {
                                                    form.show();
                                                    form.activateWindow();
                                                    waitExposed(&form);
                                                },
                                                &form));
    QListWidget *list = form.ListBox();
    list->setFocus();
    print("type-ahead \"mat\" to the first match and repaint", best([&] {
              // A fresh type-ahead search, not the last one continued; the wait is not timed.
              QTest::qWait(QApplication::keyboardInputInterval() + 100);
              list->setCurrentRow(0);
              return measure([&] { QTest::keyClicks(list, QStringLiteral("mat")); }, list);
          }));
    std::printf("  type-ahead found: %s\n", form.SelectedText().c_str());
    print("End key to the last name and repaint",
          best([&] { return measure([&] { QTest::keyClick(list, Qt::Key_End); }, list); }));
    form.hide();
}

// Typing into the picker's filter: each key narrows the whole list and repaints it.
void benchPickerFilter(int count)
{
    std::mt19937 random(7);
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %05u", (i % 3) ? "Brick, common" : "Mineral wool",
                      unsigned(random() % 100000));
        names.emplace_back(name);
    }
    TSelectSectionForm form;
    form.SetItems(names);
    form.show();
    form.activateWindow();
    waitExposed(&form);
    QLineEdit *filter = form.FilterEd();
    std::printf("\nsection picker filter, %d names\n", count);
    for (const char *typed : {"m", "wool 1", "brick, common 12"}) {
        char label[96];
        std::snprintf(label, sizeof label, "type \"%s\" key by key, each narrowing and repainting",
                      typed);
        int listed = 0;
        print(label, best([&] {
                  filter->clear();
                  QApplication::processEvents();
                  Timing t = measure(
                      [&] { QTest::keyClicks(filter, QString::fromLatin1(typed)); }, &form);
                  listed = form.ListedCount();
                  return t;
              }));
        std::printf("  listed: %d\n", listed);
    }
    print("clear the filter (whole list again) and repaint",
          best([&] {
              QTest::keyClicks(filter, QStringLiteral("wool"));
              QApplication::processEvents();
              return measure([&] { filter->clear(); }, &form);
          }));
    form.hide();
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    // Never the user's own settings: the windows read their placement at creation.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const std::string folder = argc > 1 ? argv[1] : temp.path().toStdString();
    benchPicker();
    benchPickerFilter(1000);
    benchPickerFilter(PickerNames);
    std::printf("\n");
    benchEditor(folder);
    return 0;
}
