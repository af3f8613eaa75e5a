#pragma once

// The formatted edit field: a single-line entry box for numbers with units. It keeps a value in
// a base unit while showing it in a display unit, formats what it shows with the unit's format,
// filters keystrokes by the kind of format, cleans, range-checks and reformats the text when
// the user leaves the field or presses Enter, and can be tied to a clickable units label that
// opens the units picker.

#include "NumberText.h"
#include "TxConv.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>

class QMenu;
class TFmtEditLabel;

// All state and behaviour of the formatted edit field. The formatting and units properties are
// protected here and published by TFmtEdit; the grid's in-place editor derives from this class.
//
// Kinds of format, tested in this order: string ("s" anywhere), pair ("/": two values shown
// side by side), integer ("d"), float ("f" or "g"). The range is off when its bounds, in
// display units, differ by less than 1e-5 or are both 0.
class TxCustomEdit : public QLineEdit
{
    Q_OBJECT

public:
    using TEditEvent = std::function<void(TxCustomEdit *sender)>;

    explicit TxCustomEdit(QWidget *parent = nullptr);
    ~TxCustomEdit() override;

    // The value in base units: a double, a whole number (qlonglong) for an integer format, or a
    // text for a string or pair format. Text that cannot be read gives the raw text.
    QVariant GetValue() const;
    // Shows a value given in base units (a number, or a text holding one or "first/second").
    // Neither range-checks nor touches the modified flag; a value that cannot be converted
    // empties the field.
    void SetValue(const QVariant &value);
    // Validates now as if the field were left and reports it left: ValidateEdit, the exit
    // event, then the modified flag is cleared.
    void CommitEdit();
    // Number of characters shown.
    int TextLength() const;

    // The most characters the user may type, paste or drop; 0 or less for no limit. The limit
    // restricts the user's edits only: a value the program shows, or the field's own
    // formatting, is shown whole however long it is. The lower-case names hide QLineEdit's,
    // whose limit would cut every text set into the field.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length) { m_maxLength = length; }
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }

    // Corrects a value in display units into the range, each non-zero bound tolerating 0.5 %.
    // Gives false when the value had to be corrected.
    bool CheckRange(double &value) const;
    // Refreshes the conversion pair, format and label caption from the units selection and
    // shows the current value converted; stops without change when the text cannot be read.
    void ApplyUnits();

    // The focus-entry step: remembers the shown text and clears the modified flag.
    void EnterEdit();

    // The edit's modified flag: set by the user's edits, cleared when the field is entered.
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    // Overridable operations.
    virtual bool CanModify() const;             // whether the user may edit
    virtual void ResetEdit();                   // undo the edits made since the field was entered
    virtual bool Reformat(const QString &text); // clean, range-check, reformat; true if in range
    virtual void ValidationError();             // a failed validation: the default beep
    virtual void ValidateEdit();                // validate the shown text if it was modified

    QString EnterText() const { return m_enterText; }
    double RangeLo() const { return m_rangeLo; }
    double RangeHi() const { return m_rangeHi; }
    TUnitsType UnitsType() const { return m_unitsType; }
    int UnitsValue() const { return m_unitsValue; }
    int UnitsBase() const { return m_unitsBase; }
    double Factor() const { return m_factor; }
    double Offset() const { return m_offset; }
    QLabel *UnitsLabel() const { return m_unitsLabel.data(); }
    int FmtDecimals() const { return m_fmtDecimals; }
    TFormatType FormatType() const { return m_formatType; }
    int SigDigs() const { return m_sigDigs; }
    QString FormatStr() const { return m_formatStr; }
    QString Text() const { return text(); }

    // Events, each with the field as sender. OnEnter fires when the field is entered, OnExit
    // when it is left (after validation, so it sees the corrected text), OnUnitsEdited after the
    // user picked a unit with the units label.
    const TEditEvent &OnEnter() const { return m_onEnter; }
    void SetOnEnter(TEditEvent handler) { m_onEnter = std::move(handler); }
    const TEditEvent &OnExit() const { return m_onExit; }
    void SetOnExit(TEditEvent handler) { m_onExit = std::move(handler); }
    const TEditEvent &OnUnitsEdited() const { return m_onUnitsEdited; }

protected:
    // Property setters. A window built from a description applies them in this order:
    // FormatStr, FormatType, SigDigs, UnitsType, UnitsBase, UnitsLabel, UnitsValue, RangeHi,
    // RangeLo, Text.

    // Exactly "%S" on a field showing "0.0" clears the text, so a text field starts empty.
    void SetFormatStr(const QString &format);
    // FormatType, SigDigs and the bounds take effect at the next SetValue, ApplyUnits or
    // validation.
    void SetFormatType(TFormatType type) { m_formatType = type; }
    void SetSigDigs(int sigDigs) { m_sigDigs = sigDigs; }
    void SetRangeHi(double value) { m_rangeHi = value; }
    void SetRangeLo(double value) { m_rangeLo = value; }
    // A new kind resets the conversion pair, so the number shown is taken as a base-unit value
    // of the new kind.
    void SetUnitsType(TUnitsType kind);
    void SetUnitsBase(int index);
    // A new display unit converts the number shown.
    void SetUnitsValue(int index);
    // Ties the field to a label that shows its display unit; a units label (TFmtEditLabel) also
    // registers the field, so that clicking it opens the units picker.
    void SetUnitsLabel(QLabel *label);
    // Shows the text unchanged, without cleaning or range check.
    void SetText(const QString &text) { setText(text); }
    void SetOnUnitsEdited(TEditEvent handler) { m_onUnitsEdited = std::move(handler); }

    // The key-down step, before the character step; Backspace is handled here. Set `key` to 0
    // to keep the key from the control.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers modifiers);
    // The character step for the text a key types (Backspace "\b", Enter "\r", Esc "\x1b",
    // Ctrl+C/V/X "\x03"/"\x16"/"\x18", or printable text). Processes it and empties `chars` to
    // withhold it from the control; what is left goes to the control.
    virtual void KeyPress(QString &chars);
    // Tests a typed character against the format; marks the field modified even when refusing.
    bool AcceptChar(QChar ch);
    // The system's default beep, for refused characters and failed validations.
    virtual void Beep();

    // The text a key event types, in the terms of KeyPress; empty for other keys.
    static QString TypedChars(const QKeyEvent *event);

    // Whether the user's edit that puts `inserted` characters in place of the selection keeps
    // within the length limit (an edit that does not lengthen the text always does).
    bool RoomFor(int inserted) const;
    // Inserts text in place of the selection as the user's edit, cut to the room the length
    // limit leaves, with a beep when it had to be cut. Pasting goes through it. In a real-number
    // field a comma is the decimal point, and text that would give a number a second one is
    // refused whole, with a beep (RealNumberInsertion).
    void InsertWithinLimit(const QString &text);
    // The standard edit menu, its paste action going through InsertWithinLimit.
    QMenu *CreateEditMenu();
    // Whether the format is a float or pair format: one whose numbers take a decimal point.
    bool RealNumberField() const;
    // Text about to replace the selection: in a real-number field its commas become points;
    // false when it would give a number of the field a second decimal separator.
    bool FitNumberInsertion(QString &piece) const;

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class TFmtEditLabel;

    std::string FormatReal(long double value) const;
    // The current value in base units for a change of units: text for a pair format, a number
    // otherwise. Raises EConvertError when the shown text cannot be read.
    QVariant ReadHeldValue() const;
    void Show(const QString &text);
    void ForgetHeldValue() { m_heldText.reset(); }

    QString m_enterText;
    double m_rangeLo = 0;
    double m_rangeHi = 0;
    TUnitsType m_unitsType = utNone;
    int m_unitsValue = 0;
    int m_unitsBase = 0;
    double m_factor = 1;
    double m_offset = 0;
    QPointer<QLabel> m_unitsLabel;
    int m_fmtDecimals = 0;
    TFormatType m_formatType = ft_Fixed;
    int m_sigDigs = 5;
    TEditEvent m_onUnitsEdited;
    QString m_formatStr = QStringLiteral("%0.1f");
    int m_maxLength = 0;

    TEditEvent m_onEnter;
    TEditEvent m_onExit;
    bool m_modified = false;
    bool m_entered = false;          // entered and not yet left, across window switches
    bool m_validationFailed = false; // the last ValidateEdit corrected an out-of-range value
    // The exact base value behind the text SetValue last showed (a number, or "first/second"
    // for a pair), so that switching units back and forth converts that value rather than its
    // rounded display.
    QVariant m_heldValue;
    std::optional<QString> m_heldText;
};

// The formatted edit field with its formatting and units properties public.
class TFmtEdit : public TxCustomEdit
{
    Q_OBJECT

public:
    using TxCustomEdit::TxCustomEdit;

    using TxCustomEdit::SetFormatStr;
    using TxCustomEdit::SetFormatType;
    using TxCustomEdit::SetOnUnitsEdited;
    using TxCustomEdit::SetRangeHi;
    using TxCustomEdit::SetRangeLo;
    using TxCustomEdit::SetSigDigs;
    using TxCustomEdit::SetText;
    using TxCustomEdit::SetUnitsBase;
    using TxCustomEdit::SetUnitsLabel;
    using TxCustomEdit::SetUnitsType;
    using TxCustomEdit::SetUnitsValue;
};

// The clickable label beside numeric fields that shows their display unit. Clicking it opens
// the units picker for the first field and applies the chosen unit to every field in order.
// Fields register and unregister themselves through their UnitsLabel property.
class TFmtEditLabel : public QLabel
{
    Q_OBJECT

public:
    using TLabelEvent = std::function<void(TFmtEditLabel *sender)>;

    explicit TFmtEditLabel(QWidget *parent = nullptr);
    // Takes every field off the list, from the last to the first; a field tied to this label
    // through its UnitsLabel loses it.
    ~TFmtEditLabel() override;

    // The fields tied to the label, in the order they registered; not owned.
    const QList<TxCustomEdit *> &Edits() const { return m_edits; }
    // Appends the field unless it is already there.
    void AddEdit(TxCustomEdit *edit);
    // Removes the field, keeping the order of the others; nothing if it is not there.
    void RemoveEdit(TxCustomEdit *edit);

    // What a click does: the units picker when fields are tied, then the click event.
    void Click();
    const TLabelEvent &OnClick() const { return m_onClick; }
    void SetOnClick(TLabelEvent handler) { m_onClick = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void PickUnits();
    // Drops a field that is being destroyed; called from its QObject destructor, so the pointer
    // is only compared.
    void ForgetEdit(QObject *edit);

    QList<TxCustomEdit *> m_edits;
    TLabelEvent m_onClick;
    bool m_pressed = false;
};
