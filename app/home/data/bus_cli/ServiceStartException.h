#pragma once

#include "common/AppException.h"

#include <QString>

// A short-form start of a stack service that cannot go on (a service still
// not startable after re-initialisation, or missing dependencies). Shown to
// the operator in its text form "Exception: {message}".
class ServiceStartException : public AppException
{
public:
    explicit ServiceStartException(QString message);

    const QString &message() const { return m_message; }
    QString text() const override;

private:
    QString m_message;
};
