#include "Main.h"

#include "Application.h"
#include "HelpForm.h"
#include "TxAppPaths.h"
#include "TxCompositeEd.h"
#include "TxQuillet.h"
#include "TxVerInfo.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent) : TMainForm(ProgramFileName(), parent)
{}

TMainForm::TMainForm(const std::string &programFile, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Strativo"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    move(309, 201);
    setFixedSize(373, 240);

    auto makeButton = [this](const char *name, const QString &text, int top) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(280, top, 75, 25);
        // Enter presses the focused button, as Space does.
        button->setAutoDefault(true);
        return button;
    };
    m_button1 = makeButton("Button1", QStringLiteral("Build Wall"), 160);
    m_button2 = makeButton("Button2", QStringLiteral("Exit"), 192);
    m_button3 = makeButton("Button3", QStringLiteral("Help"), 128);

    m_memo1 = new QPlainTextEdit(this);
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setGeometry(8, 8, 225, 225);
    m_memo1->setPlainText(MemoLines().join(QLatin1Char('\n')));
    m_memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo1->setTabChangesFocus(true);

    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(238, 8, 126, 102);
    m_image1->setPixmap(QPixmap(QStringLiteral(":/pictures/Main.jpg")));

    setTabOrder(m_button1, m_button2);
    setTabOrder(m_button2, m_button3);
    setTabOrder(m_button3, m_memo1);
    m_button1->setFocus();

    connect(m_button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &TMainForm::Button2Click);
    connect(m_button3, &QPushButton::clicked, this, &TMainForm::Button3Click);

    FormCreate(programFile);
}

void TMainForm::FormCreate(const std::string &programFile)
{
    // Without a version record the window keeps its design caption; the user is told why.
    try {
        setWindowTitle(QString::fromStdString(CaptionFor(programFile)));
    } catch (const std::exception &error) {
        ShowException(error);
    }
}

QStringList TMainForm::MemoLines()
{
    return {
        QStringLiteral("This program allows you to build up a wall "),
        QStringLiteral("composite by adding layers.  The program "),
        QStringLiteral("calculates the overall heat transfer "),
        QStringLiteral("coeffcient as well as the thermal mass."),
        QString(),
        QStringLiteral("Warning:"),
        QStringLiteral("Any changes that you make to the existing"),
        QStringLiteral("wall definitions could affect the results of "),
        QStringLiteral("the Thermalyn and Glacivo load "),
        QStringLiteral("calculators."),
    };
}

QString TMainForm::HelpFile()
{
    return QString::fromStdString(ProgramFolder()) + QStringLiteral("Help/index.htm");
}

void TMainForm::Button1Click()
{
    // Its result is not looked at: the designer has stored what the user accepted.
    if (CompositeEdForm)
        CompositeEdForm->exec();
}

void TMainForm::Button2Click()
{
    close();
}

void TMainForm::Button3Click()
{
    OpenHelpPage(HelpFile(), this, m_helpForm);
}

void TMainForm::showEvent(QShowEvent *event)
{
    // The focused button shows its focus from the start, not only after the first key.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QWidget::showEvent(event);
    if (!m_shownBefore) {
        m_shownBefore = true;
        // At the next turn of the event loop, so that the editor (or why the file cannot be
        // opened) comes over the main window.
        QTimer::singleShot(0, this, [this] {
            if (QuilletForm)
                QuilletForm->OpenCommandLineFile(this);
        });
    }
}
