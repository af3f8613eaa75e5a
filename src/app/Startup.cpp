#include "Startup.h"

#include "Application.h"
#include "Main.h"
#include "TxAppPaths.h"
#include "TxCompositeEd.h"
#include "TxIniSelect.h"
#include "TxInstallDataConfirm.h"
#include "TxMergeINI.h"
#include "TxQuillet.h"
#include "TxVerInfo.h"

#include <QFont>
#include <QLocale>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <memory>
#include <ostream>

void ForceNumberFormats()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

void MapDesignFonts()
{
    // The windows are laid out for these families; map them onto the metric-compatible fonts the
    // set-up installs, so that the texts fit their controls as designed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    // The editor's gutter font, a fixed-pitch system font.
    QFont::insertSubstitutions(QStringLiteral("Terminal"), {QStringLiteral("DejaVu Sans Mono"),
                                                            QStringLiteral("Liberation Mono")});
}

TStartupSteps ProgramStartupSteps()
{
    TStartupSteps steps;
    steps.forceNumberFormats = ForceNumberFormats;
    // After the number formats and before the company record; it may show its notice dialog.
    steps.mergeInstallData = [] {
        RunInstallDataMerge(
            ProgramFileName(), [] { return std::make_unique<TConfirmChangeDlg>(); },
            [](const std::string &message) {
                QMessageBox::information(nullptr, QStringLiteral("Strativo"),
                                         QString::fromStdString(message));
            });
    };
    steps.readCompanyInfo = [] { InitCompanyInfo(); };
    steps.workOutFolders = [] { InitFolders(); };
    return steps;
}

void RunUnitInitialisation(const TStartupSteps &steps)
{
    for (const auto *step : {&steps.forceNumberFormats, &steps.mergeInstallData,
                             &steps.readCompanyInfo, &steps.workOutFolders}) {
        if (*step)
            (*step)();
    }
}

TLongLivedWindows::~TLongLivedWindows()
{
    // In the reverse order of creation; each reference is cleared before its window goes.
    if (quilletForm && QuilletForm == quilletForm.get())
        QuilletForm = nullptr;
    quilletForm.reset();
    if (selectSectionForm && SelectSectionForm == selectSectionForm.get())
        SelectSectionForm = nullptr;
    selectSectionForm.reset();
    if (compositeEdForm && CompositeEdForm == compositeEdForm.get())
        CompositeEdForm = nullptr;
    compositeEdForm.reset();
    if (mainForm && MainForm == mainForm.get())
        MainForm = nullptr;
    mainForm.reset();
}

TLongLivedWindows CreateLongLivedWindows(const std::string &programFile,
                                         const std::string &commandLineFile)
{
    TLongLivedWindows windows;
    windows.mainForm = std::make_unique<TMainForm>(programFile, nullptr);
    MainForm = windows.mainForm.get();
    windows.compositeEdForm = std::make_unique<TCompositeEdForm>();
    CompositeEdForm = windows.compositeEdForm.get();
    windows.selectSectionForm = std::make_unique<TSelectSectionForm>();
    SelectSectionForm = windows.selectSectionForm.get();
    windows.quilletForm = std::make_unique<TQuilletForm>(programFile, commandLineFile, nullptr);
    QuilletForm = windows.quilletForm.get();
    return windows;
}

int RunProgram(int argc, char **argv)
{
    TApplication app(argc, argv);
    // Before the merge, whose notice dialog is the first window that may appear.
    MapDesignFonts();

    try {
        RunUnitInitialisation(ProgramStartupSteps());
    } catch (const std::exception &error) {
        // Nothing can run without what these steps prepare: say why and stop.
        std::fprintf(stderr, "strativo: %s\n", error.what());
        QMessageBox::critical(nullptr, QStringLiteral("Strativo"), QString::fromUtf8(error.what()));
        return 1;
    }

    // The title was set when the application object was made, before the merge's dialog.

    const TLongLivedWindows windows
        = CreateLongLivedWindows(ProgramFileName(), app.CommandLineFile());
    windows.mainForm->show();
    windows.mainForm->activateWindow();
    return app.exec();
}

std::optional<int> AnswerInformationOption(const std::vector<std::string> &arguments,
                                           std::ostream &out, std::ostream &err,
                                           const std::string &programFile)
{
    if (arguments.empty())
        return std::nullopt;
    if (arguments.front() == "--help") {
        out << "Usage: strativo [FILE]\n"
               "Strativo, the wall composite designer: builds a wall from layers of materials and\n"
               "calculates its U-value, thermal mass, thickness and resistance fraction.\n"
               "\n"
               "  FILE       a file to open in the INI text editor (the words of the command line\n"
               "             are joined with blanks)\n"
               "  --help     show this text and exit\n"
               "  --version  show the version and exit\n"
               "\n"
               "strativo-calc, installed beside it, does the same calculation on the command "
               "line.\n";
        return 0;
    }
    if (arguments.front() == "--version") {
        try {
            out << CaptionFor(programFile) << '\n';
            return 0;
        } catch (const std::exception &error) {
            err << "strativo: " << error.what() << '\n';
            return 1;
        }
    }
    return std::nullopt;
}
