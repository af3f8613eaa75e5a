#include "Application.h"

#include "MessageBoxCatcher.h"
#include "TestSupport.h"
#include "TxVerInfo.h"

#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <memory>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An object whose event handler fails the way a refused file write does.
class FailingReceiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Unable to write to /data/composition.dat");
        ++handled;
        return true;
    }

    int handled = 0;
};

TEST(DefaultErrorHandler, EventHandlerErrorIsReportedAndDeliveryGoesOn)
{
    FailingReceiver receiver;
    std::vector<std::string> reported;
    auto report = [&](const std::exception &e) { reported.push_back(e.what()); };

    QEvent failing(QEvent::User);
    EXPECT_FALSE(
        DeliverGuarded([&] { return qApp->QApplication::notify(&receiver, &failing); }, report));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Unable to write to /data/composition.dat");

    // The next event reaches its handler as usual.
    QEvent harmless(QEvent::Type(QEvent::User + 1));
    EXPECT_TRUE(
        DeliverGuarded([&] { return qApp->QApplication::notify(&receiver, &harmless); }, report));
    EXPECT_EQ(receiver.handled, 1);
    EXPECT_EQ(reported.size(), 1u);
}

// The program's own application object delivers the events here, so its notify is the one at
// work: an event handler's error is shown in a message box and the next event is delivered.
TEST(DefaultErrorHandler, ApplicationShowsAnEventHandlerErrorAndGoesOn)
{
    ASSERT_NE(dynamic_cast<TApplication *>(qApp), nullptr);
    FailingReceiver receiver;
    {
        MessageBoxCatcher catcher;
        QEvent failing(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &failing));
        ASSERT_TRUE(catcher.shown());
        EXPECT_EQ(catcher.title(), "Strativo");
        EXPECT_EQ(catcher.text(), "Unable to write to /data/composition.dat");
    }
    {
        // The same through the event loop, as a posted event.
        MessageBoxCatcher catcher;
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::Type(QEvent::User + 1)));
        QCoreApplication::processEvents();
        ASSERT_TRUE(catcher.shown());
        EXPECT_EQ(catcher.text(), "Unable to write to /data/composition.dat");
    }
    EXPECT_EQ(receiver.handled, 1);
}

// Set when the application object is made, before the install notice may show a window: the
// desktop's class name is the same whichever window comes first, and dialogs and menus that no
// window styles use the windows' font.
TEST(ApplicationObject, HasItsTitleAndTheDesignFontFromTheStart)
{
    EXPECT_EQ(QCoreApplication::applicationName(), "Strativo");
    EXPECT_EQ(QApplication::font().family(), "MS Sans Serif");
    EXPECT_EQ(QApplication::font().pointSize(), 8);

    QPlainTextEdit memo;
    std::unique_ptr<QMenu> menu(memo.createStandardContextMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->font().family(), "MS Sans Serif");
    EXPECT_EQ(menu->font().pointSize(), 8);
}

TEST(DefaultErrorHandler, ShowsTheMessageInABoxTitledStrativo)
{
    MessageBoxCatcher catcher;
    const bool delivered
        = DeliverGuarded([]() -> bool { throw ENoVerInfoError("No Version Info Available."); });
    EXPECT_FALSE(delivered);
    ASSERT_TRUE(catcher.shown());
    EXPECT_EQ(catcher.title(), "Strativo");
    EXPECT_EQ(catcher.text(), "No Version Info Available.");
    EXPECT_EQ(catcher.icon(), QMessageBox::Critical);
}

} // namespace

int main(int argc, char **argv)
{
    return TestSupport::runAllTests<TApplication>(argc, argv);
}
