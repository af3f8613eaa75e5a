#pragma once

// The program's start-up: unit initialisation in its fixed order, then the application title,
// the long-lived windows and the message loop.

#include <functional>

// Numbers use a point and lists a comma for the whole run, whatever the user's locale.
inline constexpr char DecimalSeparator = '.';
inline constexpr char ListSeparator = ',';

// Forces number formatting and parsing to DecimalSeparator, in the C library and in Qt. Runs
// after the application object exists, because its construction sets the C library's locale
// from the environment; nothing changes the locale afterwards.
void ForceNumberFormats();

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

// The whole program: gives the process exit code.
int RunProgram(int argc, char **argv);
