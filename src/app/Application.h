#pragma once

// The program's application object and its default error handler: an exception that escapes an
// event handler is shown in a message box titled "Strativo", and the program goes on.

#include <QApplication>
#include <QFont>

#include <exception>
#include <functional>

// The application's title, also its class name on the desktop.
inline const QString ApplicationTitle = QStringLiteral("Strativo");

// The font the windows are designed for; the application's default, so that dialogs, menus and
// message boxes match the windows.
QFont DesignFont();

// Shows the exception's message in a message box titled "Strativo".
void ShowException(const std::exception &error);

// Runs `deliver` and hands any exception escaping it to `report`; gives deliver's result, or
// false when an exception was reported.
bool DeliverGuarded(const std::function<bool()> &deliver,
                    const std::function<void(const std::exception &)> &report = ShowException);

// Sets the application's name and default font when it is made; its notify is the default
// error handler.
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
