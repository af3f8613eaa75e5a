#include "Application.h"

#include "TxVerInfo.h"

#include <QMessageBox>

#include <filesystem>
#include <system_error>
#include <vector>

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
    // The toolkit has taken its own options out of argv by now.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const std::vector<std::string> arguments
        = argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    m_commandLineFile = ::CommandLineFile(arguments, current.string());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
