#pragma once

// The program's start-up: unit initialisation in its fixed order, then the application title,
// the long-lived windows and the message loop.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCompositeEdForm;
class TMainForm;
class TQuilletForm;
class TSelectSectionForm;

// Numbers use a point and lists a comma for the whole run, whatever the user's locale.
inline constexpr char DecimalSeparator = '.';
inline constexpr char ListSeparator = ',';

// Forces number formatting and parsing to DecimalSeparator, in the C library and in Qt. Runs
// after the application object exists, because its construction sets the C library's locale
// from the environment; nothing changes the locale afterwards.
void ForceNumberFormats();

// Maps the font families the windows are designed for ("MS Sans Serif", "Arial", "Courier New")
// onto the installed metric-compatible families.
void MapDesignFonts();

// The unit initialisation steps, run in this order; an empty step is skipped.
struct TStartupSteps
{
    std::function<void()> forceNumberFormats;
    std::function<void()> mergeInstallData;
    std::function<void()> readCompanyInfo;
    std::function<void()> workOutFolders;
};

// The program's own steps.
TStartupSteps ProgramStartupSteps();

// Runs the steps in order. An exception from a step ends the run there and propagates: the
// steps after it rely on it.
void RunUnitInitialisation(const TStartupSteps &steps);

// The long-lived windows. While an object of this kind exists, the program-wide references
// (MainForm, CompositeEdForm, SelectSectionForm, QuilletForm) point at its windows.
struct TLongLivedWindows
{
    TLongLivedWindows() = default;
    TLongLivedWindows(TLongLivedWindows &&) = default;
    ~TLongLivedWindows();

    std::unique_ptr<TMainForm> mainForm;
    std::unique_ptr<TCompositeEdForm> compositeEdForm;
    std::unique_ptr<TSelectSectionForm> selectSectionForm;
    std::unique_ptr<TQuilletForm> quilletForm;
};

// Creates the long-lived windows in their fixed order: the main window, the composite designer
// (over the shared data folder), the section picker and the INI text editor, which loads
// `commandLineFile`. The given program file gives the captions.
TLongLivedWindows CreateLongLivedWindows(const std::string &programFile,
                                         const std::string &commandLineFile);

// The whole program: gives the process exit code.
int RunProgram(int argc, char **argv);

// Answers "--help" or "--version" given as the first argument, on `out`, as Linux programs do:
// the program then ends with the returned exit code without creating the application object
// or any window. Nothing (the program starts) for any other command line. `programFile` is the
// program file whose version record --version reads.
std::optional<int> AnswerInformationOption(const std::vector<std::string> &arguments,
                                           std::ostream &out, std::ostream &err,
                                           const std::string &programFile);
