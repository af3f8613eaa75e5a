#include "Startup.h"
#include "TxVerInfo.h"

#include <iostream>

int main(int argc, char **argv)
{
    // --help and --version need no window, nor a display to show one on.
    if (const auto answered
        = AnswerInformationOption(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                  std::cerr, ProgramFileName()))
        return *answered;
    return RunProgram(argc, argv);
}
