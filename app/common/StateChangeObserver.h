#pragma once

#include <QString>

// Receives every state change and error of every state holder. The default
// writes the diagnostic console lines; tests install their own to look at them.
class StateChangeObserver
{
public:
    virtual ~StateChangeObserver() = default;

    virtual void onChange(const QString &holderType, const QString &currentState, const QString &nextState);
    virtual void onError(const QString &holderType, const QString &error);

    // The change line exactly as it goes to the console.
    static QString changeLine(const QString &holderType, const QString &currentState, const QString &nextState);
    static QString errorLine(const QString &holderType, const QString &error);

    static StateChangeObserver &current();
    // Installs `observer` program-wide (nullptr restores the console one). Not owned.
    static void install(StateChangeObserver *observer);
};
