#pragma once

#include "common/models/KepwareDevice.h"
#include "home/logic/ShowLoading.h"

#include <QList>
#include <QString>

#include <memory>
#include <variant>

// The states of TamsoCoreCubit: the core-service sign-in and the Kepware
// device operations. Each is compared by what it carries.

struct TamsoCoreInitial
{
    QString toString() const { return QStringLiteral("TamsoCoreInitial()"); }
    friend bool operator==(const TamsoCoreInitial &, const TamsoCoreInitial &) = default;
};

struct LoginTamsoCoreSuccess
{
    QString toString() const { return QStringLiteral("LoginTamsoCoreSuccess()"); }
    friend bool operator==(const LoginTamsoCoreSuccess &, const LoginTamsoCoreSuccess &) = default;
};

// A state that carries a message text.
template <typename Tag> struct TamsoCoreMessageState
{
    QString message;
    QString toString() const { return QStringLiteral("%1(message: %2)").arg(QLatin1String(Tag::name), message); }
    friend bool operator==(const TamsoCoreMessageState &, const TamsoCoreMessageState &) = default;
};

// A state that carries devices. Devices have no value equality: they compare
// by identity, so every list read from the service is a new state.
template <typename Tag, typename Carried> class TamsoCoreDeviceState
{
public:
    explicit TamsoCoreDeviceState(Carried carried)
        : m_carried(std::make_shared<const Carried>(std::move(carried)))
    {}
    const Carried &value() const { return *m_carried; }
    QString toString() const;
    friend bool operator==(const TamsoCoreDeviceState &a, const TamsoCoreDeviceState &b)
    {
        return a.m_carried == b.m_carried;
    }

private:
    std::shared_ptr<const Carried> m_carried;
};

struct LoginTamsoCoreFailedTag
{
    static constexpr const char *name = "LoginTamsoCoreFailed";
};
struct TamsoCoreErrorTag
{
    static constexpr const char *name = "TamsoCoreError";
};
struct KepwareDevicesLoadFailedTag
{
    static constexpr const char *name = "KepwareDevicesLoadFailed";
};
struct KepwareSessionRefusedTag
{
    static constexpr const char *name = "KepwareSessionRefused";
};
struct KepwareDeviceCreateFailedTag
{
    static constexpr const char *name = "KepwareDeviceCreateFailed";
};
struct KepwareDevicePortUpdateFailedTag
{
    static constexpr const char *name = "KepwareDevicePortUpdateFailed";
};
struct KepwareDeviceDeleteFailedTag
{
    static constexpr const char *name = "KepwareDeviceDeleteFailed";
};
struct KepwareDevicesLoadedTag
{
    static constexpr const char *name = "KepwareDevicesLoaded";
};
struct KepwareDeviceCreatedTag
{
    static constexpr const char *name = "KepwareDeviceCreated";
};
struct KepwareDevicePortUpdatedTag
{
    static constexpr const char *name = "KepwareDevicePortUpdated";
};

using LoginTamsoCoreFailed = TamsoCoreMessageState<LoginTamsoCoreFailedTag>;
using TamsoCoreError = TamsoCoreMessageState<TamsoCoreErrorTag>;
using KepwareDevicesLoadFailed = TamsoCoreMessageState<KepwareDevicesLoadFailedTag>;
// The device list could not be read because the core service refused the
// session, and neither renewal nor the stored credentials won a new one (its
// password changed, say): only signing in again helps.
using KepwareSessionRefused = TamsoCoreMessageState<KepwareSessionRefusedTag>;
using KepwareDeviceCreateFailed = TamsoCoreMessageState<KepwareDeviceCreateFailedTag>;
using KepwareDevicePortUpdateFailed = TamsoCoreMessageState<KepwareDevicePortUpdateFailedTag>;
using KepwareDeviceDeleteFailed = TamsoCoreMessageState<KepwareDeviceDeleteFailedTag>;

// `value()`: the devices, possibly none.
using KepwareDevicesLoaded = TamsoCoreDeviceState<KepwareDevicesLoadedTag, QList<KepwareDevice>>;
// `value()`: the device as the service returned it.
using KepwareDeviceCreated = TamsoCoreDeviceState<KepwareDeviceCreatedTag, KepwareDevice>;
using KepwareDevicePortUpdated = TamsoCoreDeviceState<KepwareDevicePortUpdatedTag, KepwareDevice>;

// The identifier of the removed device.
struct KepwareDeviceDeleted
{
    QString deviceId;
    QString toString() const { return QStringLiteral("KepwareDeviceDeleted(deviceId: %1)").arg(deviceId); }
    friend bool operator==(const KepwareDeviceDeleted &, const KepwareDeviceDeleted &) = default;
};

using TamsoCoreState =
    std::variant<TamsoCoreInitial, ShowLoading, LoginTamsoCoreSuccess, LoginTamsoCoreFailed, TamsoCoreError,
                 KepwareDevicesLoaded, KepwareDevicesLoadFailed, KepwareSessionRefused, KepwareDeviceCreated,
                 KepwareDeviceCreateFailed, KepwareDevicePortUpdated, KepwareDevicePortUpdateFailed,
                 KepwareDeviceDeleted, KepwareDeviceDeleteFailed>;
