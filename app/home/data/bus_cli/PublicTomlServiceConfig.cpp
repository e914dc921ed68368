/*
 * Builds the operator-facing text of the exception raised when public.toml cannot be used, listing
 * the offending fields.
 */
#include "home/data/bus_cli/PublicTomlServiceConfig.h"

PublicTomlIllDefinedException::PublicTomlIllDefinedException(QStringList fields)
    : m_fields(std::move(fields))
{}

QString PublicTomlIllDefinedException::userMessage() const
{
    // An empty list still gives a readable message, with "unknown" in place of the field names.
    const QString names = m_fields.isEmpty() ? QStringLiteral("unknown") : m_fields.join(QStringLiteral(", "));
    return QStringLiteral("Configuration file public.toml is ill-defined.\nMissing or wrongly-defined fields: ") +
           names;
}
