#include "Application.h"

#include <QMessageBox>

void ShowException(const std::exception &error)
{
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle,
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

QFont DesignFont()
{
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Before any window exists, so that every window (the install notice included) carries the
    // same class name, and dialogs, menus and message boxes use the windows' design font.
    setApplicationName(ApplicationTitle);
    setFont(DesignFont());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
