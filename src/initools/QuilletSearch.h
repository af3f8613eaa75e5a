#pragma once

// The find and replace dialogs of the INI text editor: small non-modal dialogs with the options
// of the desktop's own, which stay open while the user searches. They only collect the request;
// the editor window searches.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// One search request as the dialogs give it.
struct TSearchOptions
{
    QString Text;
    QString Replacement;
    bool Down = true;
    bool MatchCase = false;
    bool WholeWord = false;
};

class TQuilletSearchDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { Find, Replace };

    TQuilletSearchDialog(Kind kind, QWidget *parent);

    Kind DialogKind() const { return m_kind; }
    QString FindText() const;
    void SetFindText(const QString &text);
    TSearchOptions Options() const;

    QLineEdit *FindEdit() const { return m_findEdit; }
    QLineEdit *ReplaceEdit() const { return m_replaceEdit; }
    QCheckBox *WholeWordBox() const { return m_wholeWord; }
    QCheckBox *MatchCaseBox() const { return m_matchCase; }
    // Null in the replace dialog, which always searches downwards.
    QRadioButton *UpButton() const { return m_up; }
    QRadioButton *DownButton() const { return m_down; }
    QPushButton *FindNextButton() const { return m_findNext; }
    QPushButton *ReplaceButton() const { return m_replace; }
    QPushButton *ReplaceAllButton() const { return m_replaceAll; }

signals:
    void FindNextRequested();
    void ReplaceRequested();
    void ReplaceAllRequested();

private:
    void UpdateButtons();

    Kind m_kind;
    QLineEdit *m_findEdit = nullptr;
    QLineEdit *m_replaceEdit = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
    QPushButton *m_findNext = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_replaceAll = nullptr;
};
