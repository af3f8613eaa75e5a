#include "Application.h"

#include <QMessageBox>

void ShowException(const std::exception &error)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Strativo"),
                          QString::fromUtf8(error.what()));
}

bool DeliverGuarded(const std::function<bool()> &deliver,
                    const std::function<void(const std::exception &)> &report)
{
    try {
        return deliver();
    } catch (const std::exception &error) {
        report(error);
        return false;
    }
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
