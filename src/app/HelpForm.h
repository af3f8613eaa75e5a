#pragma once

// The program's own help window: a plain HTML viewer for the help page, used where the desktop
// cannot open it.

#include <QUrl>
#include <QWidget>

class QTextBrowser;

class THelpForm : public QWidget
{
    Q_OBJECT

public:
    explicit THelpForm(QWidget *parent = nullptr);

    // Shows the page; gives false, and shows nothing, when the file cannot be read.
    bool ShowPage(const QString &fileName);

    QTextBrowser *Browser() const { return m_browser; }

private:
    // A link to another local page is followed here; any other address goes to the desktop,
    // and one it cannot open is reported.
    void LinkClicked(const QUrl &url);

    QTextBrowser *m_browser = nullptr;
};

// Opens the help page with the desktop's handler and, where that fails, in the program's own
// help window `viewer` (made on first use, child window of `owner`). A page that cannot be
// shown at all is reported in a message box.
void OpenHelpPage(const QString &fileName, QWidget *owner, THelpForm *&viewer);
