#pragma once

#include "common/AppException.h"

#include <QString>

// A record cannot be read from JSON: a value has the wrong JSON type. The text
// names the key and what was expected, never the value itself (records hold
// passwords and tokens).
class JsonFormatError : public AppException
{
public:
    JsonFormatError(QString key, QString reason);

    const QString &key() const { return m_key; }
    QString text() const override;

private:
    QString m_key;
    QString m_reason;
};
