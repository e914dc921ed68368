#pragma once

#include "common/StateChangeObserver.h"

#include <QObject>
#include <QString>

#include <utility>
#include <variant>

// Non-template base so screens can connect to `stateChanged` with Qt's signal
// machinery.
class StateHolderBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void stateChanged();
};

// A holder of one immutable state value at a time. `States` is a std::variant
// of the holder's state types; each type has `operator==` (as its own rules say)
// and `toString()`. Publishing a value equal to the current one does nothing;
// every real change is reported to the program-wide observer first.
template <typename States> class StateHolder : public StateHolderBase
{
public:
    StateHolder(QString holderType, States initial, QObject *parent = nullptr)
        : StateHolderBase(parent)
        , m_holderType(std::move(holderType))
        , m_state(std::move(initial))
    {}

    const States &state() const { return m_state; }
    const QString &holderType() const { return m_holderType; }

    template <typename S> bool is() const { return std::holds_alternative<S>(m_state); }

protected:
    void publish(States next)
    {
        if (next == m_state)
            return;
        StateChangeObserver::current().onChange(m_holderType, describe(m_state), describe(next));
        m_state = std::move(next);
        emit stateChanged();
    }

    void reportError(const QString &error) { StateChangeObserver::current().onError(m_holderType, error); }

private:
    static QString describe(const States &state)
    {
        return std::visit([](const auto &s) { return s.toString(); }, state);
    }

    QString m_holderType;
    States m_state;
};
