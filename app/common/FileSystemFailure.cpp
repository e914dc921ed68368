/*
 * Stores the operation, path and reason, and formats them into the exception text.
 */
#include "common/FileSystemFailure.h"

FileSystemFailure::FileSystemFailure(QString operation, QString path, QString reason)
    : m_operation(std::move(operation))
    , m_path(std::move(path))
    , m_reason(std::move(reason))
{}

QString FileSystemFailure::text() const
{
    // ("Delete", "C:/x", "Access denied") gives "Delete failed, path = 'C:/x' (Access denied)".
    return QStringLiteral("%1 failed, path = '%2' (%3)").arg(m_operation, m_path, m_reason);
}
