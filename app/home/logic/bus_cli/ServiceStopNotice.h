#pragma once

#include <QString>

// The desktop notice of a stack service that stopped by itself, in the words
// the operator knows from the dashboard's rows ("Core service stopped").
struct ServiceStopNotice
{
    QString title;
    QString message;

    // The same notice as one operation log line: "{title}: {message}\n".
    QString logLine() const;
};

// `service` is one of the stack's service names ("tamso-core"), `status` the
// status it was read in.
ServiceStopNotice serviceStopNotice(const QString &service, const QString &status);

// The dashboard's name of a stack service ("Database", "Data service",
// "Core service"); another name as it is.
QString dashboardServiceLabel(const QString &service);
