#pragma once

// The program's application object and its default error handler: an exception that escapes an
// event handler is shown in a message box titled "Strativo", and the program goes on.

#include <QApplication>
#include <QFont>

#include <exception>
#include <functional>
#include <string>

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

    // The file named on the command line: the arguments after the program, without the
    // toolkit's own options, joined with blanks and made absolute; empty when there are none.
    // Taken as the bytes the system gave, not as text, so that a name that is not UTF-8 still
    // names its file.
    const std::string &CommandLineFile() const { return m_commandLineFile; }

private:
    std::string m_commandLineFile;
};
