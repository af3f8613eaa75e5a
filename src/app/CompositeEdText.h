#pragma once

// The composite designer's names and numbers between the databases and its widgets: names are
// bytes as the files give them, the widgets show them decoded.

#include "EditorText.h"

#include <QString>
#include <QVariant>

#include <string>

namespace CompositeEdText {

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
