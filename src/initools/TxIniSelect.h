#pragma once

// The section picker: a small modal window in which the user chooses one item, in practice one
// section of a database, from a list sorted without regard to case. While the user moves through
// the list, the status line shows the selected item, or the text a caller's status describer
// gives for it. One picker is created at start-up and reused; its placement is kept under
// "SelectSectionForm".
//
// Items are bytes, as the INI files hold them: the list shows them decoded as UTF-8 (one
// character per byte where they are not UTF-8), and SelectedText gives back the bytes of the
// chosen item unchanged.
//
// A filter field above the list narrows it as the user types: only the items that contain the
// typed text, without regard to case, stay listed. The keyboard starts in the filter field; Up,
// Down, Page Up and Page Down move through the list from there, and Enter accepts.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolBar;
class QToolButton;

class TSelectSectionForm : public QDialog
{
    Q_OBJECT

public:
    // The modal results.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Given the text of the selected item, the text to show in the status line.
    using TStatusDescriber = std::function<std::string(const std::string &)>;

    explicit TSelectSectionForm(QWidget *parent = nullptr);

    // Fills the list with a copy of `items`, sorted without regard to case (items that differ
    // only in case keep their given order). Nothing is selected afterwards and the filter is
    // empty.
    void SetItems(const std::vector<std::string> &items);
    // The items in the order shown.
    const std::vector<std::string> &Items() const { return m_items; }

    // Selects the item equal to `text` without regard to case; nothing is selected when there is
    // none. An empty text leaves the selection as it is.
    void SelectItem(const std::string &text);

    // Set by a caller before showing the picker, and cleared (an empty function) afterwards.
    void SetStatusDescriber(TStatusDescriber describer) { m_describer = std::move(describer); }

    // Position of the selected item in the sorted list, -1 when none is selected.
    int SelectedIndex() const;
    // Text of the selected item, empty when none is selected.
    std::string SelectedText() const;

    QString StatusText() const;

    // Lists only the items that contain `text` without regard to case (all of them when it is
    // empty), as typing it into the filter field does. A selected item that is no longer
    // listed gives way to the first one listed; nothing is selected when none is.
    void SetFilter(const QString &text);
    // The items listed, in the order shown.
    int ListedCount() const;

    QListWidget *ListBox() const { return m_listBox; }
    QLineEdit *FilterEd() const { return m_filterEd; }
    QToolButton *AcceptBtn() const { return m_acceptBtn; }
    QToolButton *CancelBtn() const { return m_cancelBtn; }

    // Every close saves the placement; Esc closes with mrCancel.
    void done(int result) override;
    void reject() override;

public slots:
    void AcceptBtnClick();
    void CancelBtnClick();
    void ListBoxClick();
    void ListBoxDblClick();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormActivate();

    QToolBar *m_toolBar1 = nullptr;
    QToolButton *m_acceptBtn = nullptr;
    QToolButton *m_cancelBtn = nullptr;
    QLineEdit *m_filterEd = nullptr;
    QListWidget *m_listBox = nullptr;
    QLabel *m_statusText = nullptr;
    std::vector<std::string> m_items;
    // The items as shown, for the filter.
    QStringList m_shown;
    TStatusDescriber m_describer;
};

// The program's section picker while it exists.
extern TSelectSectionForm *SelectSectionForm;
