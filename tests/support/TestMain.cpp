#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Before the application object exists: headless, and never the real home folder.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestSupport::isolateHome();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
