#include "common/NetworkLink.h"

#include <QNetworkInformation>

namespace {

// Qt's network information, where a backend exists for this system; without
// one the link is `Unknown` and never changes.
class SystemNetworkLink : public NetworkLink
{
public:
    SystemNetworkLink()
    {
        if (!QNetworkInformation::loadDefaultBackend())
            return;
        m_information = QNetworkInformation::instance();
        const auto report = [this] { emit changed(current()); };
        connect(m_information, &QNetworkInformation::reachabilityChanged, this, report);
        connect(m_information, &QNetworkInformation::transportMediumChanged, this, report);
    }

    Kind current() const override
    {
        if (!m_information)
            return Kind::Unknown;
        if (m_information->reachability() == QNetworkInformation::Reachability::Disconnected)
            return Kind::None;
        switch (m_information->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return Kind::Ethernet;
        case QNetworkInformation::TransportMedium::Cellular:
            return Kind::Mobile;
        case QNetworkInformation::TransportMedium::WiFi:
            return Kind::Wifi;
        case QNetworkInformation::TransportMedium::Bluetooth:
            return Kind::Bluetooth;
        case QNetworkInformation::TransportMedium::Unknown:
            break;
        }
        return m_information->reachability() == QNetworkInformation::Reachability::Unknown ? Kind::Unknown
                                                                                           : Kind::Other;
    }

private:
    QNetworkInformation *m_information = nullptr;
};

} // namespace

std::unique_ptr<NetworkLink> NetworkLink::createSystemLink()
{
    return std::make_unique<SystemNetworkLink>();
}
