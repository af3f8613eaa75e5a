#include "TxFmtEdit.h"

#include "FmtEditRules.h"
#include "Format.h"
#include "TxUnitsForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

enum class FormatKind { String, Pair, Integer, Float, Other };

// The first test that holds decides: string, pair, integer, float.
FormatKind KindOf(std::string_view format)
{
    if (IsStringFormat(format))
        return FormatKind::String;
    if (IsPairFormat(format))
        return FormatKind::Pair;
    if (IsIntegerFormat(format))
        return FormatKind::Integer;
    if (IsFloatFormat(format))
        return FormatKind::Float;
    return FormatKind::Other;
}

// The nearest whole number, halves to even.
std::int64_t RoundToWhole(long double value)
{
    const long double whole = std::nearbyint(value);
    if (!(whole >= -9.2e18L && whole <= 9.2e18L))
        throw EConvertError("Value out of range for a whole number");
    return static_cast<std::int64_t>(whole);
}

bool IsNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A value as a number; text is read with the program's number reader.
long double NumberOf(const QVariant &value)
{
    if (IsNumber(value))
        return value.toDouble();
    return ParseNumber(value.toString().toStdString());
}

// A value as text; numbers with up to 15 significant digits.
std::string TextOf(const QVariant &value)
{
    if (IsNumber(value))
        return QString::number(value.toDouble(), 'g', 15).toStdString();
    return value.toString().toStdString();
}

std::string FullPrecision(long double value)
{
    return QString::number(static_cast<double>(value), 'g', 17).toStdString();
}

} // namespace

// --- TxCustomEdit ---------------------------------------------------------------------------

TxCustomEdit::TxCustomEdit(QWidget *parent) : QLineEdit(parent)
{
    // The length limit is the field's own (MaxLength); the control's would cut what it shows.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setText(QStringLiteral("0.0"));
    // Every change the control makes itself (typing it was given, paste, cut, delete, undo)
    // counts as an edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_modified = true;
        ForgetHeldValue();
    });
}

TxCustomEdit::~TxCustomEdit()
{
    SetUnitsLabel(nullptr);
}

void TxCustomEdit::SetModified(bool modified)
{
    m_modified = modified;
    setModified(modified);
    // An edited text no longer stands for the value SetValue showed.
    if (modified)
        ForgetHeldValue();
}

bool TxCustomEdit::CanModify() const
{
    return true;
}

void TxCustomEdit::Show(const QString &text)
{
    if (text != this->text())
        setText(text);
}

std::string TxCustomEdit::FormatReal(long double value) const
{
    return FormatRealValue(value, m_formatStr.toStdString(), m_formatType, m_sigDigs,
                           m_fmtDecimals);
}

QVariant TxCustomEdit::GetValue() const
{
    const QString shown = text();
    QVariant result = shown;
    const std::string format = m_formatStr.toStdString();
    try {
        switch (KindOf(format)) {
        case FormatKind::String:
            result = QString::fromStdString(Format(format, {shown.toStdString()}));
            break;
        case FormatKind::Pair: {
            double first = 0;
            double second = 0;
            if (ParseValuePair(shown.toStdString(), first, second)) {
                result = QString::fromStdString(
                    Format(format, {FromDisplay(m_offset, m_factor, first),
                                    FromDisplay(m_offset, m_factor, second)}));
            } else {
                result = QString::fromStdString(
                    Format("%0.4g", {FromDisplay(m_offset, m_factor, first)}));
            }
            break;
        }
        default: {
            const long double value = FromDisplay(
                m_offset, m_factor, ParseNumber(CleanNumberText(shown.toStdString())));
            result = static_cast<double>(value);
            if (KindOf(format) == FormatKind::Integer)
                result = static_cast<qlonglong>(RoundToWhole(value));
            break;
        }
        }
    } catch (const EConvertError &) {
        // Unreadable text: the caller gets what was assigned last, at worst the raw text.
    }
    return result;
}

void TxCustomEdit::SetValue(const QVariant &value)
{
    const std::string format = m_formatStr.toStdString();
    QVariant held;
    try {
        switch (KindOf(format)) {
        case FormatKind::String:
            Show(QString::fromStdString(Format(format, {TextOf(value)})));
            break;
        case FormatKind::Pair: {
            double first = 0;
            double second = 0;
            ParseValuePair(TextOf(value), first, second);
            Show(QString::fromStdString(Format(format, {ToDisplay(m_offset, m_factor, first),
                                                        ToDisplay(m_offset, m_factor, second)})));
            held = QString::fromStdString(FullPrecision(first) + "/" + FullPrecision(second));
            break;
        }
        default: {
            const long double number = NumberOf(value);
            const long double shown = ToDisplay(m_offset, m_factor, number);
            const FormatKind kind = KindOf(format);
            if (kind == FormatKind::Integer)
                Show(QString::fromStdString(Format(format, {RoundToWhole(shown)})));
            else if (kind == FormatKind::Float)
                Show(QString::fromStdString(FormatReal(shown)));
            else
                break;
            held = static_cast<double>(number);
            break;
        }
        }
    } catch (const EConvertError &) {
        setText(QString());
        held.clear();
    }
    if (held.isValid()) {
        m_heldValue = held;
        m_heldText = text();
    } else {
        ForgetHeldValue();
    }
}

void TxCustomEdit::CommitEdit()
{
    ValidateEdit();
    if (m_onExit)
        m_onExit(this);
    SetModified(false);
}

int TxCustomEdit::TextLength() const
{
    return text().length();
}

bool TxCustomEdit::CheckRange(double &value) const
{
    if (IsStringFormat(m_formatStr.toStdString()))
        return true;
    return CheckRangeValue(value, ToDisplay(m_offset, m_factor, m_rangeLo),
                           ToDisplay(m_offset, m_factor, m_rangeHi));
}

bool TxCustomEdit::Reformat(const QString &text)
{
    bool result = true;
    const std::string format = m_formatStr.toStdString();
    if (IsStringFormat(format)) {
        try {
            Show(QString::fromStdString(Format(format, {text.toStdString()})));
        } catch (const EConvertError &) {
            // A format that does not fit its text leaves the text as typed.
        }
        SetModified(true);
        return true;
    }
    try {
        std::string shown = CleanNumberText(text.toStdString());
        if (IsPairFormat(format)) {
            double first = 0;
            double second = 0;
            const bool two = ParseValuePair(shown, first, second);
            result = CheckRange(first);
            if (two) {
                result = CheckRange(second) && result;
                shown = Format(format, {first, second});
            } else {
                shown = Format(format.substr(0, format.find('/')), {first});
            }
        } else {
            double value = ParseNumber(shown);
            result = CheckRange(value);
            if (IsIntegerFormat(format))
                shown = Format(format, {RoundToWhole(value)});
            else
                shown = FormatReal(value);
        }
        Show(QString::fromStdString(shown));
        SetModified(true);
        ForgetHeldValue();
    } catch (const EConvertError &) {
        // Text that is not a number stays on screen as typed; the result is what it was.
    }
    return result;
}

void TxCustomEdit::ValidationError()
{
    Beep();
}

void TxCustomEdit::Beep()
{
    QApplication::beep();
}

void TxCustomEdit::ValidateEdit()
{
    m_validationFailed = false;
    if (m_modified && !Reformat(text())) {
        m_validationFailed = true;
        // Taking the focus back runs the entry step, which clears the flag: set it after, so
        // that leaving again validates again.
        setFocus();
        SetModified(true);
        ValidationError();
    }
}

void TxCustomEdit::ResetEdit()
{
    if (m_modified) {
        Show(m_enterText);
        SetModified(false);
    }
}

void TxCustomEdit::EnterEdit()
{
    m_enterText = text();
    SetModified(false);
}

// --- Properties -----------------------------------------------------------------------------

void TxCustomEdit::SetFormatStr(const QString &format)
{
    m_formatStr = format;
    if (format == QLatin1String("%S") && text() == QLatin1String("0.0"))
        setText(QString());
}

void TxCustomEdit::SetUnitsType(TUnitsType kind)
{
    m_unitsType = kind;
    m_unitsValue = ClampUnitsIndex(kind, m_unitsValue);
    m_unitsBase = ClampUnitsIndex(kind, m_unitsBase);
    m_factor = 1;
    m_offset = 0;
    ForgetHeldValue();
    ApplyUnits();
}

void TxCustomEdit::SetUnitsBase(int index)
{
    m_unitsBase = ClampUnitsIndex(m_unitsType, index);
    ApplyUnits();
}

void TxCustomEdit::SetUnitsValue(int index)
{
    m_unitsValue = ClampUnitsIndex(m_unitsType, index);
    ApplyUnits();
}

void TxCustomEdit::SetUnitsLabel(QLabel *label)
{
    auto *oldUnitsLabel = dynamic_cast<TFmtEditLabel *>(m_unitsLabel.data());
    if (oldUnitsLabel && oldUnitsLabel != label)
        oldUnitsLabel->RemoveEdit(this);
    // A label shows a unit, so a text field that gets one becomes a number field. Taking the
    // label away leaves the format alone.
    if (label && IsStringFormat(m_formatStr.toStdString()))
        m_formatStr = QStringLiteral("%0.1f");
    m_unitsLabel = label;
    if (!label)
        return;
    if (auto *unitsLabel = dynamic_cast<TFmtEditLabel *>(label))
        unitsLabel->AddEdit(this);
    SetUnitsValue(m_unitsValue);
}

QVariant TxCustomEdit::ReadHeldValue() const
{
    const std::string format = m_formatStr.toStdString();
    const bool pair = KindOf(format) == FormatKind::Pair;
    if (m_heldText && *m_heldText == text() && (m_heldValue.typeId() == QMetaType::QString) == pair)
        return m_heldValue;
    if (pair) {
        // Both values at full precision, so that a change of units does not round them to the
        // old display format.
        double first = 0;
        double second = 0;
        const bool two = ParseValuePair(text().toStdString(), first, second);
        std::string held = FullPrecision(FromDisplay(m_offset, m_factor, first));
        if (two) {
            held += '/';
            held += FullPrecision(FromDisplay(m_offset, m_factor, second));
        }
        return QString::fromStdString(held);
    }
    return static_cast<double>(NumberOf(GetValue()));
}

void TxCustomEdit::ApplyUnits()
{
    const std::string oldFormat = m_formatStr.toStdString();
    if (m_unitsType == utNone && (IsStringFormat(oldFormat) || IsIntegerFormat(oldFormat)))
        return;
    try {
        const bool pair = KindOf(oldFormat) == FormatKind::Pair;
        const QVariant value = ReadHeldValue();

        std::string label;
        std::string unitFormat;
        GetUnitsInfo(m_unitsType, m_unitsValue, m_unitsBase, label, m_offset, m_factor, unitFormat);
        if (m_formatType != ft_Manual && m_unitsType != utNone && !unitFormat.empty())
            m_formatStr = QString::fromStdString(unitFormat);
        const std::string format = m_formatStr.toStdString();
        if (IsStringFormat(format))
            return;
        m_fmtDecimals = FormatDecimals(format);
        if (m_unitsLabel)
            m_unitsLabel->setText(QString::fromStdString(label));
        if (pair && !IsPairFormat(format))
            m_formatStr = m_formatStr + QLatin1Char('/') + m_formatStr;
        SetValue(value);
    } catch (const EConvertError &) {
        // The shown text is not a number: the unit index changed, nothing else does.
    }
}

// --- Keyboard and focus ---------------------------------------------------------------------

QString TxCustomEdit::TypedChars(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        break;
    }
    if (mods & Qt::ControlModifier) {
        if (mods & (Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier))
            return {};
        switch (event->key()) {
        case Qt::Key_C:
            return QStringLiteral("\x03");
        case Qt::Key_V:
            return QStringLiteral("\x16");
        case Qt::Key_X:
            return QStringLiteral("\x18");
        default:
            return {};
        }
    }
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127)
        return {};
    return text;
}

bool TxCustomEdit::event(QEvent *event)
{
    if (event->type() == QEvent::InputMethod) {
        auto *im = static_cast<QInputMethodEvent *>(event);
        if (!im->commitString().isEmpty()) {
            // Committed text is typing: each character passes the format's filter, the length
            // limit and the read-only rule as a typed key does.
            const QString commit = im->commitString();
            QInputMethodEvent preedit(im->preeditString(), im->attributes());
            QLineEdit::event(&preedit);
            for (const char32_t c : commit.toUcs4()) {
                QString chars = QString::fromUcs4(&c, 1);
                if (c >= 32)
                    KeyPress(chars);
            }
            event->accept();
            return true;
        }
    }
    // While modified the field claims Esc, so that it reverts the field instead of reaching a
    // window shortcut.
    if (event->type() == QEvent::ShortcutOverride && m_modified
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void TxCustomEdit::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    // Unmodified, Esc belongs to the window (a dialog's cancel).
    if (key == Qt::Key_Escape && !m_modified) {
        event->ignore();
        return;
    }
    QString chars = TypedChars(event);
    if (!chars.isEmpty()) {
        KeyPress(chars);
        if (chars.isEmpty()) {
            event->accept();
            return;
        }
    } else if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
               && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        // The control would insert the character past the format's filter and the limit; a
        // shortcut key is the window's.
        event->ignore();
        return;
    }
    if (key != 0 && (m_maxLength > 0 || RealNumberField())
        && event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            InsertWithinLimit(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (key != 0)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void TxCustomEdit::KeyDown(int &key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Backspace)
        return;
    // Removes the one character before the selection start; a selection is not deleted.
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    if (CanModify() && !isReadOnly() && start > 0) {
        setSelection(start - 1, 1);
        del();
    }
    key = 0;
}

void TxCustomEdit::KeyPress(QString &chars)
{
    const QChar ch = chars.at(0);
    switch (ch.unicode()) {
    case 3:
    case 22:
    case 24:
        return; // copy, paste and cut are the control's own
    case 27:
        ResetEdit();
        chars.clear();
        return;
    case 13:
        // Enter validates; a value that had to be corrected keeps the key from the window, so
        // a dialog's default button does not act on it before the user has seen it.
        if (CanModify() && !isReadOnly()) {
            ValidateEdit();
            if (m_validationFailed)
                chars.clear();
        }
        return;
    default:
        break;
    }
    if (!CanModify() || isReadOnly()) {
        chars.clear();
        return;
    }
    if (ch.unicode() == 8) {
        SetModified(true);
        chars.clear();
        return;
    }
    if (selectedText().length() >= 2) {
        del();
        SetModified(true);
    }
    if (AcceptChar(ch) && FitNumberInsertion(chars) && RoomFor(chars.length()))
        insert(chars);
    else
        Beep();
    chars.clear();
}

bool TxCustomEdit::AcceptChar(QChar ch)
{
    SetModified(true);
    const std::string format = m_formatStr.toStdString();
    const char16_t c = ch.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    switch (KindOf(format)) {
    // A comma is taken as the decimal point (FitNumberInsertion turns it into one).
    case FormatKind::Pair:
        return digit || c == u'-' || c == u'.' || c == u',' || c == u'/';
    case FormatKind::Integer:
        return digit || c == u'-';
    case FormatKind::Float:
        return digit || c == u'-' || c == u'.' || c == u','
               || (IsGeneralFormat(format) && (c == u'e' || c == u'E'));
    default:
        return true;
    }
}

bool TxCustomEdit::RoomFor(int inserted) const
{
    if (m_maxLength <= 0)
        return true;
    const qsizetype length = text().length() - selectedText().length() + inserted;
    return length <= m_maxLength || length <= text().length();
}

bool TxCustomEdit::RealNumberField() const
{
    const FormatKind kind = KindOf(m_formatStr.toStdString());
    return kind == FormatKind::Float || kind == FormatKind::Pair;
}

bool TxCustomEdit::FitNumberInsertion(QString &piece) const
{
    if (!RealNumberField())
        return true;
    const QString shown = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    const std::optional<std::string> fitted = RealNumberInsertion(
        shown.left(start).toStdString(), piece.toStdString(), shown.mid(end).toStdString(),
        KindOf(m_formatStr.toStdString()) == FormatKind::Pair);
    if (!fitted)
        return false;
    piece = QString::fromStdString(*fitted);
    return true;
}

void TxCustomEdit::InsertWithinLimit(const QString &text)
{
    QString piece = text;
    if (!FitNumberInsertion(piece)) {
        Beep();
        return;
    }
    if (!RoomFor(piece.length())) {
        const qsizetype kept = this->text().length() - selectedText().length();
        const qsizetype room = std::max<qsizetype>(m_maxLength, this->text().length()) - kept;
        piece.truncate(std::max<qsizetype>(0, room));
        Beep();
    }
    if (!piece.isEmpty() || hasSelectedText())
        insert(piece);
}

QMenu *TxCustomEdit::CreateEditMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (m_maxLength <= 0 && !RealNumberField())
        return menu;
    // Known by its name where Qt gives one, else by the shortcut shown beside its label.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *action : menu->actions()) {
        const bool paste
            = action->objectName() == QLatin1String("edit-paste")
              || (!pasteKeys.isEmpty() && action->text().section(u'\t', 1) == pasteKeys);
        if (!paste)
            continue;
        action->disconnect();
        connect(action, &QAction::triggered, this,
                [this] { InsertWithinLimit(QGuiApplication::clipboard()->text()); });
    }
    return menu;
}

void TxCustomEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = CreateEditMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TxCustomEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // Pasting the selection with the middle button keeps within the limit as well.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && (m_maxLength > 0 || RealNumberField())
        && clipboard->supportsSelection() && !isReadOnly()) {
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        InsertWithinLimit(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TxCustomEdit::dropEvent(QDropEvent *event)
{
    // Dropped text that would pass the limit is refused whole.
    if (m_maxLength > 0 && event->mimeData()->hasText()
        && text().length() + event->mimeData()->text().length() > m_maxLength) {
        event->ignore();
        Beep();
        return;
    }
    // Text dragged in from elsewhere follows the typing rule for decimal separators; text moved
    // within the field brings none it did not have.
    if (RealNumberField() && event->mimeData()->hasText() && event->source() != this) {
        const QString shown = text();
        const int at = cursorPositionAt(event->position().toPoint());
        QString piece = event->mimeData()->text();
        const std::optional<std::string> fitted
            = RealNumberInsertion(shown.left(at).toStdString(), piece.toStdString(),
                                  shown.mid(at).toStdString(),
                                  KindOf(m_formatStr.toStdString()) == FormatKind::Pair);
        if (!fitted) {
            event->ignore();
            Beep();
            return;
        }
        piece = QString::fromStdString(*fitted);
        if (piece != event->mimeData()->text()) {
            QMimeData converted;
            converted.setText(piece);
            QDropEvent copy(event->position(), event->possibleActions(), &converted,
                            event->buttons(), event->modifiers(), event->type());
            copy.setDropAction(event->dropAction());
            QLineEdit::dropEvent(&copy);
            event->setDropAction(copy.dropAction());
            event->setAccepted(copy.isAccepted());
            return;
        }
    }
    QLineEdit::dropEvent(event);
}

namespace {
// Focus that moves to another window or a pop-up and comes back is not entering or leaving.
bool IsWindowSwitch(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
} // namespace

void TxCustomEdit::focusInEvent(QFocusEvent *event)
{
    const bool entering = !(IsWindowSwitch(event->reason()) && m_entered);
    if (entering) {
        m_entered = true;
        EnterEdit();
    }
    QLineEdit::focusInEvent(event);
    if (entering && m_onEnter)
        m_onEnter(this);
}

void TxCustomEdit::focusOutEvent(QFocusEvent *event)
{
    if (IsWindowSwitch(event->reason())) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    m_entered = false;
    ValidateEdit();
    // A failed validation took the focus back: for the control the field was never left.
    if (!hasFocus())
        QLineEdit::focusOutEvent(event);
    if (m_onExit)
        m_onExit(this);
}

// --- TFmtEditLabel --------------------------------------------------------------------------

TFmtEditLabel::TFmtEditLabel(QWidget *parent) : QLabel(parent)
{}

TFmtEditLabel::~TFmtEditLabel()
{
    // A field added with AddEdit alone may be tied to another label or to none: only a field
    // tied to this one loses its label; each is taken off the list here either way.
    while (!m_edits.isEmpty()) {
        TxCustomEdit *edit = m_edits.last();
        RemoveEdit(edit);
        if (edit->UnitsLabel() == this)
            edit->SetUnitsLabel(nullptr);
    }
}

void TFmtEditLabel::AddEdit(TxCustomEdit *edit)
{
    if (!edit || m_edits.contains(edit))
        return;
    m_edits.append(edit);
    // A field destroyed first leaves the list, also one that was never tied to this label.
    connect(edit, &QObject::destroyed, this, &TFmtEditLabel::ForgetEdit);
}

void TFmtEditLabel::RemoveEdit(TxCustomEdit *edit)
{
    if (m_edits.removeOne(edit))
        disconnect(edit, &QObject::destroyed, this, &TFmtEditLabel::ForgetEdit);
}

void TFmtEditLabel::ForgetEdit(QObject *edit)
{
    m_edits.removeIf([edit](TxCustomEdit *e) { return static_cast<QObject *>(e) == edit; });
}

void TFmtEditLabel::Click()
{
    QPointer<TFmtEditLabel> self(this);
    if (!m_edits.isEmpty())
        PickUnits();
    if (self && m_onClick)
        m_onClick(this);
}

void TFmtEditLabel::PickUnits()
{
    // Destroyed on return, also when applying the unit to a field fails.
    TUnitsForm form;
    form.SetFieldMode(false);
    form.SetEdit(m_edits.first());
    form.move(QCursor::pos() + QPoint(5, 5));
    form.FillList();
    form.exec();
    const int index = form.ListBox1()->currentRow();

    // A handler may detach or destroy fields while the unit is applied.
    QList<QPointer<TxCustomEdit>> edits;
    for (TxCustomEdit *edit : std::as_const(m_edits))
        edits.append(edit);
    for (const QPointer<TxCustomEdit> &edit : edits) {
        if (!edit)
            continue;
        edit->SetUnitsValue(index);
        if (edit && edit->OnUnitsEdited())
            edit->OnUnitsEdited()(edit);
    }
}

void TFmtEditLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QLabel::mousePressEvent(event);
}

void TFmtEditLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = event->button() == Qt::LeftButton && m_pressed
                       && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        Click();
}
