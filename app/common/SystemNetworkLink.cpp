#include "common/NetworkLink.h"

#include <QNetworkInformation>

namespace {

// Qt's network information, where a backend exists for this system; without
// one the link is `Unknown` and never changes. The backend (a plugin that
// talks to the system's network manager) loads when the link is first asked
// about, not when the program builds its objects: it is not needed for the
// window's first frame.
class SystemNetworkLink : public NetworkLink
{
public:
    Kind current() const override
    {
        // Loading changes nothing a caller sees but what the link reports.
        const_cast<SystemNetworkLink *>(this)->loadBackendOnce();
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
    void loadBackendOnce()
    {
        if (m_backendAsked)
            return;
        m_backendAsked = true;
        if (!QNetworkInformation::loadDefaultBackend())
            return;
        m_information = QNetworkInformation::instance();
        const auto report = [this] { emit changed(current()); };
        connect(m_information, &QNetworkInformation::reachabilityChanged, this, report);
        connect(m_information, &QNetworkInformation::transportMediumChanged, this, report);
    }

    bool m_backendAsked = false;
    QNetworkInformation *m_information = nullptr;
};

} // namespace

std::unique_ptr<NetworkLink> NetworkLink::createSystemLink()
{
    return std::make_unique<SystemNetworkLink>();
}
