#include "Application.h"

#include "MessageBoxCatcher.h"
#include "TxVerInfo.h"

#include <QEvent>
#include <gtest/gtest.h>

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
    EXPECT_FALSE(DeliverGuarded([&] { return qApp->notify(&receiver, &failing); }, report));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Unable to write to /data/composition.dat");

    // The next event reaches its handler as usual.
    QEvent harmless(QEvent::Type(QEvent::User + 1));
    EXPECT_TRUE(DeliverGuarded([&] { return qApp->notify(&receiver, &harmless); }, report));
    EXPECT_EQ(receiver.handled, 1);
    EXPECT_EQ(reported.size(), 1u);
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
