#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(IsolatedHome, IsUsedForHomeConfigAndDocuments)
{
    const QString home = TestSupport::homeFolder();
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(qEnvironmentVariable("HOME"), home);
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), home + "/.config");
    EXPECT_TRUE(QDir(home + "/Documents").exists());
    // Something for the end of the process to clear away.
    TestSupport::writeFile(home + "/.config/left-behind.ini", "[x]\n");
}

// Runs this test program again with its temporary folder in a fresh folder, listing its tests
// or running one that writes into its home, and sees that it leaves that folder empty.
TEST(IsolatedHome, IsRemovedWhenTheProcessEnds)
{
    for (const QStringList &args :
         {QStringList{"--gtest_list_tests"},
          QStringList{"--gtest_filter=IsolatedHome.IsUsedForHomeConfigAndDocuments"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), args);
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        EXPECT_EQ(
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }
}

} // namespace
