#pragma once

#include "home/data/spreadsheet/KepwareDeviceSink.h"

#include <QPointer>

// A KepwareDeviceSink over a QObject state holder that offers
// createKepwareDevice(deviceId, port, silent) and
// updateKepwareDevicePort(deviceId, port, silent), each yielding a
// QCoro::Task<bool>. The calls are made silent, so the holder publishes no
// state for them. The holder is watched: once it is gone, every call yields
// false instead of touching it.
template <typename Holder> class GuardedKepwareDeviceSink final : public KepwareDeviceSink
{
public:
    explicit GuardedKepwareDeviceSink(Holder *holder)
        : m_holder(holder)
    {}

    QCoro::Task<bool> createKepwareDevice(QString deviceId, int port) override
    {
        const QPointer<Holder> holder = m_holder;
        if (!holder)
            co_return false;
        const bool created = co_await holder->createKepwareDevice(deviceId, port, true);
        co_return created;
    }

    QCoro::Task<bool> updateKepwareDevicePort(QString deviceId, int port) override
    {
        const QPointer<Holder> holder = m_holder;
        if (!holder)
            co_return false;
        const bool updated = co_await holder->updateKepwareDevicePort(deviceId, port, true);
        co_return updated;
    }

private:
    QPointer<Holder> m_holder;
};
