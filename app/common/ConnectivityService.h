#pragma once

#include "common/NetworkLink.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

// Whether the machine reaches the internet: a link exists and a well-known
// public host name resolves. One instance for the program.
class ConnectivityService
{
public:
    // Whether a host name resolves to at least one address; never fails.
    using Resolver = std::function<QCoro::Task<bool>(QString host)>;

    // `link` is not owned and outlives the service. `probeHost` is the name
    // whose lookup proves internet access; `resolver` defaults to the
    // system's name lookup.
    ConnectivityService(NetworkLink *link, QString probeHost, Resolver resolver = {});

    static QCoro::Task<bool> systemResolves(QString host);

    // False without a link (no lookup then), when the lookup fails or yields
    // no address; never fails.
    QCoro::Task<bool> hasInternetConnection() const;

    // The link-kind changes.
    NetworkLink *connectivityStream() const { return m_link; }

private:
    NetworkLink *m_link;
    QString m_probeHost;
    Resolver m_resolver;
};
