/*
 * Holds the failing key and the reason, and builds the error text. The key part is left out when
 * no key is known, as with requireObject.
 */
#include "common/records/JsonFormatError.h"

JsonFormatError::JsonFormatError(QString key, QString reason)
    : m_key(std::move(key))
    , m_reason(std::move(reason))
{}

QString JsonFormatError::text() const
{
    if (m_key.isEmpty())
        return QStringLiteral("JSON format error: %1").arg(m_reason);
    return QStringLiteral("JSON format error at \"%1\": %2").arg(m_key, m_reason);
}
