/*
 * Main of the widget tests, which run every test under a QApplication.
 */
#include "TestSupport.h"

#include <QApplication>

int main(int argc, char **argv)
{
    return TestSupport::runAllTests<QApplication>(argc, argv);
}
