#include "TestSupport.h"

#include <QCoreApplication>

// The main of the logic tests: no widget library, so a test that needs a window cannot build here.
int main(int argc, char **argv)
{
    return TestSupport::runAllTests<QCoreApplication>(argc, argv);
}
