// Two comparisons with QTableView on the offscreen platform, each timing one full viewport paint
// and 1,000 page-down steps each followed by a repaint:
//  - a TxDrawGrid of 1,000,000 x 10 cells drawn by OnDrawCell, against a view over a model that
//    computes the same texts (in this process);
//  - a TxStringGrid of 1,000,000 x 7 cells holding short texts, against a view over a
//    QStandardItemModel holding the same texts, each in a fresh child process of its own so that
//    both start cold: the time to fill, the heap per filled cell and the peak resident memory.
// The last line gives the string grid's figures over the model's (lower is better).

#include "TxGrids.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Ten million cells in all (1,000,000 rows by 10 columns), none of them stored: both the grid and
// the model compute each text from its row and column when it is drawn.
constexpr int Rows = 1'000'000;
constexpr int Cols = 10;
constexpr int PaintRepeats = 200;
constexpr int PageSteps = 1000;

// The cell text both controls show.
QString cellText(int row, int col)
{
    // For example row 2, column 3 gives 2 * 7 + 3 * 13 = 53, so both controls show "53" in that
    // cell.
    return QString::number(qint64(row) * 7 + col * 13);
}

class BenchModel : public QAbstractTableModel
{
public:
    // Only the invisible root has rows and columns; a valid parent gets 0 of each, which keeps the
    // model a flat table.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : Cols;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Other roles get an invalid QVariant, so the view falls back to its defaults for fonts,
        // colours and alignment.
        if (role != Qt::DisplayRole)
            return {};
        return cellText(index.row(), index.column());
    }
};

// Finds the line that starts with the field, skips the field name, trims the whitespace and parses
// the first word. For example "VmRSS:    51234 kB" gives 51234. Returns -1 if the file cannot be
// opened or the field is absent.
long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const size_t n = std::strlen(field);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(n)).trimmed().split(' ').value(0).toLong();
    return -1;
}

long residentKiB()
{
    return statusKiB("VmRSS:");
}

// Bytes the heap has handed out, the large blocks it maps separately included.
double heapBytes()
{
    // The sum of small blocks in use and separately mapped large blocks. Callers take the
    // difference of two readings, so memory already in use before filling does not count.
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

struct Figures
{
    double paintMs = 0;  // one full viewport paint
    double pagingMs = 0; // all page-down steps with their repaints
};

// The widget is shown, exposed and given focus before timing, so the key clicks reach it and the
// warm-up repaint stays out of the figures.
Figures measure(QAbstractScrollArea &w)
{
    w.resize(800, 600);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::fprintf(stderr, "window not exposed; figures may be off\n");
    w.setFocus();
    QApplication::processEvents();
    QWidget *vp = w.viewport();
    vp->repaint(); // warm up fonts and caches
    Figures f;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < PaintRepeats; ++i)
        vp->repaint();
    f.paintMs = double(t.nsecsElapsed()) / 1e6 / PaintRepeats;
    t.restart();
    // Each PageDown moves the current cell one page. The repaint that follows forces the drawing
    // at once, so the paging time includes the painting and not only the scroll.
    for (int i = 0; i < PageSteps; ++i) {
        QTest::keyClick(&w, Qt::Key_PageDown);
        vp->repaint();
    }
    f.pagingMs = double(t.nsecsElapsed()) / 1e6;
    // Hiding the widget afterwards leaves the next measured widget as the only one shown.
    w.hide();
    return f;
}

// ---- string grid against QStandardItemModel ------------------------------------------------

constexpr int TextRows = 1'000'000;
constexpr int TextCols = 7;

// The short text both hold in a cell.
QString shortText(int row, int col)
{
    return QStringLiteral("r%1c%2").arg(row).arg(col);
}

// What one child process measured, as it prints it for the parent.
struct TextFigures
{
    double fillMs = 0;
    double bytesPerCell = 0;
    double paintMs = 0;
    double pagingMs = 0;
    long peakKiB = 0;
    int endRow = 0;
    bool ok = false;
};

void printFigures(const TextFigures &f)
{
    std::printf("figures %.1f %.2f %.4f %.1f %ld %d\n", f.fillMs, f.bytesPerCell, f.paintMs,
                f.pagingMs, f.peakKiB, f.endRow);
}

TextFigures parseFigures(const QByteArray &output)
{
    TextFigures f;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.startsWith("figures "))
            continue;
        // Skips the eight characters of "figures " and expects exactly the six fields printFigures
        // writes. A malformed line ends the scan, so ok becomes true only from a well-formed line.
        const QList<QByteArray> v = line.mid(8).split(' ');
        if (v.size() != 6)
            break;
        // The braced assignment fills the fields in declaration order, so this order must match
        // both TextFigures and the format in printFigures.
        f = {v[0].toDouble(),
             v[1].toDouble(),
             v[2].toDouble(),
             v[3].toDouble(),
             v[4].toLong(),
             v[5].toInt(),
             true};
    }
    return f;
}

int runStringGrid()
{
    TextFigures f;
    // The heap is read before the grid exists, so bytesPerCell covers the grid's own structures as
    // well as the texts. For example, 700 MB of growth over 7,000,000 cells gives 100 bytes a
    // cell.
    const double before = heapBytes();
    QElapsedTimer t;
    t.start();
    auto grid = std::make_unique<TxStringGrid>();
    grid->SetColCount(TextCols);
    grid->SetRowCount(TextRows);
    for (int r = 0; r < TextRows; ++r)
        for (int c = 0; c < TextCols; ++c)
            grid->SetCellText(c, r, shortText(r, c));
    f.fillMs = double(t.nsecsElapsed()) / 1e6;
    f.bytesPerCell = (heapBytes() - before) / (double(TextRows) * TextCols);
    const Figures g = measure(*grid);
    f.paintMs = g.paintMs;
    f.pagingMs = g.pagingMs;
    f.endRow = grid->CurRow();
    // VmHWM is the peak resident memory since this process started, which is why each side is
    // measured in a fresh process of its own.
    f.peakKiB = statusKiB("VmHWM:");
    printFigures(f);
    return 0;
}

int runItemModel()
{
    TextFigures f;
    const double before = heapBytes();
    QElapsedTimer t;
    t.start();
    // The model is sized up front. Each cell then gets a new QStandardItem, which the model owns
    // once setItem takes it.
    auto model = std::make_unique<QStandardItemModel>(TextRows, TextCols);
    for (int r = 0; r < TextRows; ++r)
        for (int c = 0; c < TextCols; ++c)
            model->setItem(r, c, new QStandardItem(shortText(r, c)));
    f.fillMs = double(t.nsecsElapsed()) / 1e6;
    f.bytesPerCell = (heapBytes() - before) / (double(TextRows) * TextCols);
    QTableView view;
    view.setModel(model.get());
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setDefaultSectionSize(65);
    // The minimum is lowered before the default is set, so a larger minimum cannot keep rows above
    // 17 pixels. These header settings match those of the view in main.
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(17);
    const Figures v = measure(view);
    f.paintMs = v.paintMs;
    f.pagingMs = v.pagingMs;
    // The end row lets the parent check that both sides moved the same distance over the page-down
    // steps.
    f.endRow = view.currentIndex().row();
    f.peakKiB = statusKiB("VmHWM:");
    printFigures(f);
    return 0;
}

// Runs this program again to measure one side in a fresh process.
TextFigures runChild(const char *which)
{
    QProcess child;
    // The child's error output passes straight through, while its standard output is kept for
    // parseFigures. A failed child yields default figures, whose ok is false, and main then exits
    // with 1.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), which});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "the %s measurement failed\n", which);
        return {};
    }
    return parseFigures(child.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set only when none is chosen, so a platform the caller sets is
    // kept. Child processes inherit it through the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Child mode runs one side and exits. An unknown side name returns 2, which runChild reports
    // as a failed measurement.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "string-grid") == 0)
            return runStringGrid();
        if (std::strcmp(argv[2], "item-model") == 0)
            return runItemModel();
        return 2;
    }

    const long before = residentKiB();
    TxDrawGrid grid;
    grid.SetColCount(Cols);
    // Growing from 10 rows to Rows separates the per-row cost from the grid's construction. The
    // three resident readings show each step.
    grid.SetRowCount(10);
    const long small = residentKiB();
    grid.SetRowCount(Rows);
    const long large = residentKiB();
    grid.SetDefaultColWidth(64);
    grid.SetDefaultRowHeight(16);
    // Each visible cell's text is drawn at paint time, inset 2 pixels on each side, so the draw
    // grid holds no texts at all.
    grid.OnDrawCell
        = [](TxDrawGrid *g, int32_t col, int32_t row, const QRect &rect, TxGridDrawState) {
              g->Canvas()->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                    cellText(row, col));
          };
    std::printf("grid memory: %ld KiB before, %ld KiB with 10 rows, %ld KiB with %d rows "
                "(per-row heights %s)\n",
                before, small, large, Rows, grid.HasRowHeights() ? "present" : "absent");

    BenchModel model;
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setDefaultSectionSize(65);
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(17);

    const Figures g = measure(grid);
    const Figures v = measure(view);
    std::printf("full viewport paint:  grid %.3f ms, QTableView %.3f ms (mean of %d)\n", g.paintMs,
                v.paintMs, PaintRepeats);
    std::printf("%d page-down steps with repaint: grid %.1f ms, QTableView %.1f ms\n", PageSteps,
                g.pagingMs, v.pagingMs);
    std::printf("grid ended at row %d; QTableView at row %d\n", grid.CurRow(),
                view.currentIndex().row());
    // Ratios below 1 mean the grid was faster.
    std::printf("ratio grid/QTableView: paint %.2f, paging %.2f\n", g.paintMs / v.paintMs,
                g.pagingMs / v.pagingMs);
    std::fflush(stdout);

    const TextFigures s = runChild("string-grid");
    const TextFigures m = runChild("item-model");
    if (!s.ok || !m.ok)
        return 1;
    std::printf("\n%d x %d short texts, each side in a fresh process:\n", TextRows, TextCols);
    std::printf("  %-20s %10s %14s %12s %16s %14s\n", "", "fill ms", "heap B/cell", "paint ms",
                "1000 pages ms", "peak RSS MiB");
    for (const auto &[name, f] : {std::pair{"TxStringGrid", s}, std::pair{"QStandardItemModel", m}})
        std::printf("  %-20s %10.0f %14.1f %12.3f %16.0f %14.0f\n", name, f.fillMs, f.bytesPerCell,
                    f.paintMs, f.pagingMs, double(f.peakKiB) / 1024.0);
    std::printf("string grid ended at row %d; QTableView at row %d\n", s.endRow, m.endRow);
    // Each figure is the string grid's over the model's. Below 1 favours the string grid, as with
    // the memory per cell.
    std::printf(
        "string grid / QStandardItemModel: memory %.2f, fill %.2f, paint %.2f, paging %.2f\n",
        s.bytesPerCell / m.bytesPerCell, s.fillMs / m.fillMs, s.paintMs / m.paintMs,
        s.pagingMs / m.pagingMs);
    return 0;
}
