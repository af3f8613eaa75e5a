#pragma once

// The list view: a small fixed-size modal window with a note, a list of texts in the order given
// and an OK button. A caller creates it, sets the caption, the note and the texts, shows it
// modally and frees it.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TShowListForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int mrOk = 1;

    explicit TShowListForm(QWidget *parent = nullptr);

    QLabel *Title() const { return m_title; }
    QListWidget *List() const { return m_list; }
    QPushButton *OKBtn() const { return m_okBtn; }

    // Replaces the list's texts with `items`, in their order, duplicates included. Items are
    // bytes, shown as UTF-8 where they are UTF-8 and one character per byte otherwise.
    void SetItems(const std::vector<std::string> &items);

private:
    QLabel *m_title = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_okBtn = nullptr;
};
