#pragma once

#include <QString>

#include <optional>

// A typed text, trimmed, read as a whole number in base 10 (a sign is
// allowed); nothing when it is not one.
inline std::optional<qint64> parseWholeNumber(const QString &text)
{
    bool isNumber = false;
    const qint64 number = text.trimmed().toLongLong(&isNumber, 10);
    if (!isNumber)
        return std::nullopt;
    return number;
}

// A TCP port number an operator may choose.
inline bool isPortInRange(qint64 number)
{
    return number >= 1 && number <= 65535;
}
