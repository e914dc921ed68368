#pragma once

#include <QObject>

#include <memory>

// What the operating system says about the machine's network link.
class NetworkLink : public QObject
{
    Q_OBJECT
public:
    enum class Kind { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other, Unknown };
    Q_ENUM(Kind)

    using QObject::QObject;

    // `Unknown` when the system cannot tell; only `None` means no link at all.
    virtual Kind current() const = 0;

    // The system's own link facility (Qt's network information).
    static std::unique_ptr<NetworkLink> createSystemLink();

signals:
    void changed(NetworkLink::Kind kind);
};
