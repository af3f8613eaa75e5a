// Snapshots of the composite designer for a before/after comparison: for every composite of a
// composites database it opens the real designer window, reads the composite with the Read
// button and the picker, and saves the window's image and its texts in metric and imperial units,
// then the composites database as Write and Refresh leave it. Two runs on the same build and data
// give the same bytes.
//
//   snapshot_designer DATA_FOLDER OUT_FOLDER
//
// DATA_FOLDER holds materials.dat and composition.dat; they are only read (each step works on a
// copy). Exit status: 0 done, 1 a step failed (said on standard error), 2 wrong arguments.

#include "Application.h"
#include "Main.h"
#include "Startup.h"
#include "TestSupport.h"
#include "TxColGrids.h"
#include "TxCompositeEd.h"
#include "TxFmtEdit.h"
#include "TxIniSelect.h"
#include "TxQuillet.h"
#include "TxSettingsStore.h"
#include "TxVerInfo.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Large enough to show every column of the layer table and every row of the shipped composites
// without scroll bars, so that the image holds every value the window shows.
const QSize WindowSize(760, 420);

class SnapshotError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every modal window that opens while it lives: the picker is answered with the composite asked
// for; any other window (a report, a question, an error) is noted in the log and closed, so that
// it shows up in the comparison instead of holding the run up.
class ModalWatcher
{
public:
    explicit ModalWatcher(std::string &log) : m_log(log)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    // The composite the next picker is to choose.
    void Pick(const std::string &name)
    {
        m_pick = name;
        m_picked = false;
    }
    bool Picked() const { return m_picked; }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_busy)
            return;
        m_busy = modal;
        // Nested modal loops run inside the calls below; a window they leave open is seen at a
        // later turn.
        const auto done = qScopeGuard([this] { m_busy = nullptr; });
        if (auto *picker = qobject_cast<TSelectSectionForm *>(modal); picker && !m_pick.empty()) {
            picker->SelectItem(m_pick);
            if (picker->SelectedText() != m_pick)
                m_log += "picker: \"" + m_pick + "\" is not in the list\n";
            m_pick.clear();
            m_picked = true;
            picker->AcceptBtn()->click();
            return;
        }
        m_log += "modal window \"" + modal->windowTitle().toStdString() + "\"";
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            m_log += ": " + box->text().toStdString();
        m_log += "\n";
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    std::string &m_log;
    std::string m_pick;
    bool m_picked = false;
    QWidget *m_busy = nullptr;
    QTimer m_timer;
};

void writeBytes(const QString &path, const std::string &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw SnapshotError("cannot write " + path.toStdString());
}

std::string readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SnapshotError("cannot read " + path.toStdString());
    return file.readAll().toStdString();
}

void copyFile(const QString &from, const QString &to)
{
    writeBytes(to, readBytes(from));
}

// A file name for a composite: its place in the sorted list and its name with anything but
// letters and digits made "_".
QString fileStem(int index, const std::string &name)
{
    QString stem = QString::number(index + 1).rightJustified(2, QLatin1Char('0')) + QLatin1Char('-');
    for (const QChar c : QString::fromStdString(name))
        stem += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return stem;
}

// Lets queued calls, layouts and paints run.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class DesignerRun
{
public:
    DesignerRun(const QString &dataFolder, std::string &log) : m_watcher(log), m_log(log)
    {
        if (!m_work.isValid())
            throw SnapshotError("cannot make a temporary folder");
        for (const char *file : {"materials.dat", "composition.dat"})
            copyFile(dataFolder + QLatin1Char('/') + QLatin1String(file),
                     m_work.filePath(QLatin1String(file)));
        // Every window starts as on a first run: no placement, units or widths kept.
        QFile::remove(QString::fromStdString(SettingsFileName()));
        m_picker = std::make_unique<TSelectSectionForm>();
        SelectSectionForm = m_picker.get();
        m_editor = std::make_unique<TQuilletForm>(ProgramFileName(), std::string(), nullptr);
        QuilletForm = m_editor.get();
        m_designer = std::make_unique<TCompositeEdForm>(m_work.path().toStdString() + "/", nullptr);
        m_designer->show();
        m_designer->resize(WindowSize);
        m_designer->activateWindow();
        if (!QTest::qWaitForWindowActive(m_designer.get()))
            throw SnapshotError("the designer did not become active");
        // The designer reads its first composite at the next turn of the event loop.
        settle();
        m_designer->activateWindow();
        settle();
    }

    ~DesignerRun()
    {
        // Dropped without closing: closing would store settings the next run must not see.
        m_designer.reset();
        QuilletForm = nullptr;
        SelectSectionForm = nullptr;
        m_editor.reset();
        m_picker.reset();
        QFile::remove(QString::fromStdString(SettingsFileName()));
    }

    TCompositeEdForm &Designer() { return *m_designer; }
    std::vector<std::string> CompositeNames() const { return m_designer->CompositeNames(); }

    void Click(const char *name)
    {
        QToolButton *button = m_designer->ToolButton(QLatin1String(name));
        if (!button)
            throw SnapshotError(std::string("the designer has no button ") + name);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        m_designer->activateWindow();
        settle();
    }

    void Read(const std::string &name)
    {
        m_watcher.Pick(name);
        Click("ReadBtn");
        if (!m_watcher.Picked())
            throw SnapshotError("the Read button showed no picker for \"" + name + "\"");
    }

    void Units(bool metric)
    {
        QAction *action
            = m_designer->UnitsPopup()->findChild<QAction *>(metric ? "Metric1" : "Imperial1");
        if (!action)
            throw SnapshotError("the designer has no units command");
        action->trigger();
        settle();
    }

    // The window's image and, beside it, every text it shows: where the images differ, the texts
    // tell what changed.
    void Save(const QString &stem)
    {
        settle();
        const QImage image = m_designer->grab().toImage();
        if (!image.save(stem + QStringLiteral(".png"), "PNG"))
            throw SnapshotError("cannot write " + stem.toStdString() + ".png");
        writeBytes(stem + QStringLiteral(".txt"), Texts());
    }

    void SaveComposites(const QString &path)
    {
        copyFile(m_work.filePath(QStringLiteral("composition.dat")), path);
    }

private:
    std::string Texts()
    {
        TCompositeEdForm &d = *m_designer;
        std::string s;
        const auto field = [&s](const char *label, TFmtEdit *edit) {
            s += std::string(label) + ": \"" + edit->text().toStdString() + "\"\n";
        };
        field("name", d.NameEd());
        s += "layer: \"" + d.EdLayer()->text().toStdString() + "\"\n";
        field("thickness", d.ThicknessEd());
        field("Lo", d.LoEd());
        field("Uo", d.UoEd());
        field("Cw", d.CpEd());
        field("Ri/Rt", d.RFractEd());
        // The unit labels beside the fields.
        for (const QLabel *label : d.findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                s += "label " + label->objectName().toStdString() + ": \""
                     + label->text().toStdString() + "\"\n";
        }
        s += "status: \"" + d.StatusText().toStdString() + "\"\n";
        s += "modified: " + std::string(d.Modified() ? "yes" : "no") + "\n";
        TxColGrid &grid = *d.WallGrid();
        for (int row = 0; row < grid.RowCount(); ++row) {
            s += "row " + std::to_string(row) + ":";
            for (int col = 0; col < grid.ColCount(); ++col)
                s += " | " + grid.CellText(col, row).toStdString();
            s += "\n";
        }
        return s;
    }

    QTemporaryDir m_work;
    ModalWatcher m_watcher;
    std::string &m_log;
    std::unique_ptr<TSelectSectionForm> m_picker;
    std::unique_ptr<TQuilletForm> m_editor;
    std::unique_ptr<TCompositeEdForm> m_designer;
};

int run(const QString &data, const QString &out)
{
    if (!QDir().mkpath(out))
        throw SnapshotError("cannot make " + out.toStdString());
    std::string log;
    std::vector<std::string> names;
    {
        DesignerRun first(data, log);
        names = first.CompositeNames();
        first.Save(out + QStringLiteral("/00-shown-at-opening"));
    }
    log += "composites: " + std::to_string(names.size()) + "\n";
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string &name = names[i];
        const QString stem = out + QLatin1Char('/') + fileStem(int(i), name);
        log += "-- " + name + "\n";
        {
            // Read in metric, then the same table switched to imperial and back.
            DesignerRun run(data, log);
            run.Read(name);
            run.Save(stem + QStringLiteral(".metric"));
            run.Units(false);
            run.Save(stem + QStringLiteral(".metric-switched-imperial"));
            run.Units(true);
            run.Save(stem + QStringLiteral(".metric-switched-back"));
            run.Click("WriteBtn");
            run.SaveComposites(stem + QStringLiteral(".metric.written.dat"));
            run.Click("RefreshBtn");
            run.SaveComposites(stem + QStringLiteral(".metric.refreshed.dat"));
            run.Save(stem + QStringLiteral(".metric.refreshed"));
        }
        {
            // Imperial units first, then the reading.
            DesignerRun run(data, log);
            run.Units(false);
            run.Read(name);
            run.Save(stem + QStringLiteral(".imperial"));
            run.Click("WriteBtn");
            run.SaveComposites(stem + QStringLiteral(".imperial.written.dat"));
            run.Click("RefreshBtn");
            run.SaveComposites(stem + QStringLiteral(".imperial.refreshed.dat"));
            run.Save(stem + QStringLiteral(".imperial.refreshed"));
        }
    }
    writeBytes(out + QStringLiteral("/designer-log.txt"), log);
    return 0;
}

} // namespace

// The sanitizer's leak report would end the run with an error for what Qt keeps until exit.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: snapshot_designer DATA_FOLDER OUT_FOLDER\n");
        return 2;
    }
    // As the tests run the windows: offscreen, a private home, the program's fonts and numbers.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::isolateHome();
    MapDesignFonts();
    TApplication app(argc, argv);
    ForceNumberFormats();
    // A caret that blinks would be in one image and not in the next.
    QApplication::setCursorFlashTime(0);
    try {
        return run(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "snapshot_designer: %s\n", error.what());
        return 1;
    }
}
