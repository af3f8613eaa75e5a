// Times a TxDrawGrid of 1,000,000 x 10 cells drawn by OnDrawCell against a QTableView over a
// model giving the same texts: one full viewport paint, and 1,000 page-down steps each followed
// by a repaint, on the offscreen platform. Prints the figures and the ratio grid/QTableView last.

#include "TxGrids.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <cstdio>

namespace {

constexpr int Rows = 1'000'000;
constexpr int Cols = 10;
constexpr int PaintRepeats = 200;
constexpr int PageSteps = 1000;

// The cell text both controls show.
QString cellText(int row, int col)
{
    return QString::number(qint64(row) * 7 + col * 13);
}

class BenchModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : Cols;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return cellText(index.row(), index.column());
    }
};

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Figures
{
    double paintMs = 0;  // one full viewport paint
    double pagingMs = 0; // all page-down steps with their repaints
};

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
    for (int i = 0; i < PageSteps; ++i) {
        QTest::keyClick(&w, Qt::Key_PageDown);
        vp->repaint();
    }
    f.pagingMs = double(t.nsecsElapsed()) / 1e6;
    w.hide();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const long before = residentKiB();
    TxDrawGrid grid;
    grid.SetColCount(Cols);
    grid.SetRowCount(10);
    const long small = residentKiB();
    grid.SetRowCount(Rows);
    const long large = residentKiB();
    grid.SetDefaultColWidth(64);
    grid.SetDefaultRowHeight(16);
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
    std::printf("ratio grid/QTableView: paint %.2f, paging %.2f\n", g.paintMs / v.paintMs,
                g.pagingMs / v.pagingMs);
    return 0;
}
