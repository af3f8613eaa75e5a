/*
 * Runs the calculator on the arguments after the program name; an escaping standard exception
 * becomes an error-stream message and the ceBadInput exit status.
 */
#include "CalcProgram.h"
#include "TxVerInfo.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    try {
        return RunCalc(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                       ProgramFileName());
    } catch (const std::exception &error) {
        std::cerr << "strativo-calc: " << error.what() << '\n';
        return ceBadInput;
    }
}
