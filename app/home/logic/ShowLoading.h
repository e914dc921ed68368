#pragma once

#include <QString>

// "An operation of this holder is running": a state that the application state
// holder and the core-service state holder both publish.
struct ShowLoading
{
    QString toString() const { return QStringLiteral("ShowLoading()"); }
    friend bool operator==(const ShowLoading &, const ShowLoading &) = default;
};
