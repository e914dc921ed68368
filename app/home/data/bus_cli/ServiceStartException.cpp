/*
 * Stores the message of a failed service start and shows it to the operator after the prefix
 * "Exception: ".
 */
#include "home/data/bus_cli/ServiceStartException.h"

ServiceStartException::ServiceStartException(QString message)
    : m_message(std::move(message))
{}

QString ServiceStartException::text() const
{
    return QStringLiteral("Exception: ") + m_message;
}
