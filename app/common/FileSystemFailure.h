#pragma once

#include "common/AppException.h"

#include <QString>

// A file-system operation failed on `path`, for a reason the operating system
// gave: "{operation} failed, path = '{path}' ({reason})".
class FileSystemFailure : public AppException
{
public:
    FileSystemFailure(QString operation, QString path, QString reason);

    const QString &operation() const { return m_operation; }
    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }
    QString text() const override;

private:
    QString m_operation;
    QString m_path;
    QString m_reason;
};
