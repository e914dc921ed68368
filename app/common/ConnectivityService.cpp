#include "common/ConnectivityService.h"

#include <qcoro/qcorosignal.h>

#include <QHostInfo>
#include <QPointer>

namespace {

// Carries one host-name lookup's answer as a signal a coroutine can await.
class HostLookup : public QObject
{
    Q_OBJECT
public:
    void start(const QString &name)
    {
        QHostInfo::lookupHost(name, this, [this](const QHostInfo &info) { emit done(info); });
    }

signals:
    void done(const QHostInfo &info);
};

} // namespace

QCoro::Task<bool> ConnectivityService::systemResolves(QString host)
{
    // Deleted from the event loop: the lookup resumes this coroutine from
    // inside its own signal.
    auto *lookup = new HostLookup;
    const QPointer<HostLookup> guard(lookup);
    lookup->start(host);
    const QHostInfo info = co_await qCoro(lookup, &HostLookup::done);
    if (guard)
        guard->deleteLater();
    if (info.error() != QHostInfo::NoError)
        co_return false;
    for (const QHostAddress &address : info.addresses()) {
        if (!address.isNull())
            co_return true;
    }
    co_return false;
}

ConnectivityService::ConnectivityService(NetworkLink *link, QString probeHost, Resolver resolver)
    : m_link(link)
    , m_probeHost(std::move(probeHost))
    , m_resolver(resolver ? std::move(resolver) : Resolver(&ConnectivityService::systemResolves))
{}

QCoro::Task<bool> ConnectivityService::hasInternetConnection() const
{
    // Everything needed is read now: the service may not be asked again later.
    if (!m_link || m_link->current() == NetworkLink::Kind::None)
        co_return false;
    const QString host = m_probeHost;
    const Resolver resolver = m_resolver;
    try {
        const bool found = co_await resolver(host);
        co_return found;
    } catch (...) {
        co_return false;
    }
}

#include "ConnectivityService.moc"
