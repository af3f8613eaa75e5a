#pragma once

// The units picker: a small borderless list of the units of one quantity kind, opened at the
// mouse for a formatted edit field (through its units label) or for a grid field definition.

#include "TxConv.h"

#include <QDialog>

class QListWidget;
class TxCustomEdit;

// A grid field definition as the units picker sees it: its units kind, and its display unit
// index, which the picker reads when it fills its list and writes when it closes.
class TUnitsPickField
{
public:
    virtual ~TUnitsPickField() = default;
    virtual TUnitsType PickUnitsType() const = 0;
    virtual int PickUnitsValue() const = 0;
    virtual void SetPickUnitsValue(int index) = 0;
};

// The picker window. The caller creates it, sets the position and the mode with the field
// served, calls FillList, shows it modally, reads the chosen index and destroys it. Enter, Esc
// and any mouse press on the list close it; the unit selected at that moment is the choice.
class TUnitsForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ItemHeight = 13;
    static constexpr int DesignWidth = 135;
    static constexpr int DesignHeight = 147;

    explicit TUnitsForm(QWidget *parent = nullptr);

    // True when the window serves a grid field definition (NumField), false when it serves a
    // formatted edit field (Edit). True at creation and again after every close.
    bool FieldMode() const { return m_fieldMode; }
    void SetFieldMode(bool fieldMode) { m_fieldMode = fieldMode; }
    TUnitsPickField *NumField() const { return m_numField; }
    void SetNumField(TUnitsPickField *field) { m_numField = field; }
    TxCustomEdit *Edit() const { return m_edit; }
    void SetEdit(TxCustomEdit *edit) { m_edit = edit; }

    // Lists the served field's units in catalogue order with its current unit selected, and
    // sizes the window: 13 x (units + 0.5) pixels high (halves to even), the widest label but
    // at least 50, plus 10, wide. Without units the list stays empty at the designed height.
    void FillList();

    // The list; its current row is the chosen index (-1 when nothing is selected).
    QListWidget *ListBox1() const { return m_listBox1; }

    // Closes with the given result; in field mode the chosen index is written to the field.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormClose();

    QListWidget *m_listBox1 = nullptr;
    bool m_fieldMode = false;
    TUnitsPickField *m_numField = nullptr;
    TxCustomEdit *m_edit = nullptr;
};
