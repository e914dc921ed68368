#pragma once

#include <QDateTime>
#include <QString>

#include <ostream>

// Readable QString values in GoogleTest failure messages (lists too, element
// by element).
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDateTime &time, std::ostream *out)
{
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}
