#pragma once

// The composite designer's names and numbers between the databases and its widgets (names are
// bytes as the files give them, the widgets show them decoded), and how its handlers report
// their errors.

#include "Application.h"
#include "EditorText.h"

#include <QString>
#include <QVariant>

#include <string>

class TCompositeEdForm;

namespace CompositeEdText {

// The designer's handlers report their own errors the way the application's default handler
// does. An exception must not travel there through the toolkit's frames: they are built without
// exception support, so it would skip their clean-up and leave what they hold (the event being
// delivered, guarded pointers) behind.
template<class Handler>
void Reported(Handler &&handler)
{
    DeliverGuarded([&] {
        handler();
        return true;
    });
}

// A slot for one of the designer's commands that reports its own errors.
inline auto Guarded(TCompositeEdForm *form, void (TCompositeEdForm::*command)())
{
    return [form, command] { Reported([&] { (form->*command)(); }); };
}

inline QString fromBytes(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string toBytes(const QString &text)
{
    return text.toUtf8().toStdString();
}

// A name from the databases as the user sees it: UTF-8 where its bytes are UTF-8, else one
// character per byte, as the pickers and lists show it. The bytes themselves are kept beside
// the field or cell that shows the name, as the files need them back unchanged.
inline QString shownName(const std::string &bytes)
{
    return EditorText::IsValidUtf8(bytes)
               ? fromBytes(bytes)
               : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

inline double numberOf(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

} // namespace CompositeEdText
