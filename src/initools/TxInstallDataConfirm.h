#pragma once

#include "TxMergeINI.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

// The install notice: the user's and the install version of one section side by side, and
// the four answers. One dialog serves every section of one file; its choice starts as "keep"
// and outlives each showing, so closing it with the close box repeats the last answer.
class TConfirmChangeDlg : public QDialog, public TSectionConfirmer
{
    Q_OBJECT

public:
    explicit TConfirmChangeDlg(QWidget *parent = nullptr);

    TMergeChoice Choice() const { return m_choice; }

    // Sets the caption, fills the memos, shows the dialog modally and returns its choice.
    TMergeChoice Confirm(const std::string &caption, const std::vector<std::string> &userLines,
                         const std::vector<std::string> &installLines) override;

    QPushButton *LaterBtn() const { return m_laterBtn; }
    QPushButton *AllBtn() const { return m_allBtn; }
    QPushButton *UserBtn() const { return m_userBtn; }
    QPushButton *QVSBtn() const { return m_qvsBtn; }
    QPlainTextEdit *UserMemo() const { return m_userMemo; }
    QPlainTextEdit *QVSMemo() const { return m_qvsMemo; }
    QSplitter *Splitter1() const { return m_splitter; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LaterBtnClick();
    void AllBtnClick();
    void UserBtnClick();
    void QVSBtnClick();
    void Choose(TMergeChoice choice);

    TMergeChoice m_choice = TMergeChoice::mcKeepUser;
    QWidget *m_panel3 = nullptr;
    QWidget *m_panel2 = nullptr;
    QWidget *m_panel1 = nullptr;
    QPushButton *m_laterBtn = nullptr;
    QPushButton *m_allBtn = nullptr;
    QPushButton *m_userBtn = nullptr;
    QPushButton *m_qvsBtn = nullptr;
    QPlainTextEdit *m_userMemo = nullptr;
    QPlainTextEdit *m_qvsMemo = nullptr;
    QSplitter *m_splitter = nullptr;
};
