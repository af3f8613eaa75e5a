#pragma once

// The main window: a small launcher with an explanatory text, the program's picture and the
// "Build Wall", "Exit" and "Help" buttons. Closing it ends the program.

#include <QStringList>
#include <QWidget>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class THelpForm;

class TMainForm : public QWidget
{
    Q_OBJECT

public:
    // The caption comes from the version record of `programFile` (the running program's file
    // unless given).
    explicit TMainForm(QWidget *parent = nullptr);
    TMainForm(const std::string &programFile, QWidget *parent);

    // The text of Memo1, one entry per line.
    static QStringList MemoLines();

    // Path of the help page the "Help" button opens.
    static QString HelpFile();

public slots:
    // "Build Wall": shows the composite designer modally.
    void Button1Click();
    // "Exit": closes the window, which ends the program.
    void Button2Click();
    // "Help": opens the help page with the desktop's handler, or in the program's own help
    // window where the desktop cannot.
    void Button3Click();

    // The program's own help window, once "Help" needed it.
    THelpForm *HelpForm() const { return m_helpForm; }

protected:
    // The first showing opens the INI text editor on the file named on the command line, if
    // any, once the window is up.
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate(const std::string &programFile);

    QPushButton *m_button1 = nullptr;
    QPushButton *m_button2 = nullptr;
    QPushButton *m_button3 = nullptr;
    QPlainTextEdit *m_memo1 = nullptr;
    QLabel *m_image1 = nullptr;
    THelpForm *m_helpForm = nullptr;
    bool m_shownBefore = false;
};

// The program's main window while it exists.
extern TMainForm *MainForm;
