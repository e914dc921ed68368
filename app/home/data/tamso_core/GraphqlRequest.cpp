/*
 * Helpers for a request's header list and for masking sensitive values in texts.
 */
#include "home/data/tamso_core/GraphqlRequest.h"

void GraphqlRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Names match regardless of case, so "authorization" replaces "Authorization". The new pair is
    // appended at the end.
    headers.removeIf([&name](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

QString hideSensitiveValues(QString text, const QStringList &sensitiveValues)
{
    for (const QString &value : sensitiveValues) {
        if (!value.isEmpty())
            text.replace(value, QStringLiteral("<hidden>"));
    }
    return text;
}
