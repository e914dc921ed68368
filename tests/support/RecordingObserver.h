#pragma once

#include "common/StateChangeObserver.h"

#include <QStringList>

namespace test_support {

// Records every state change and error of every state holder while it lives
// (it installs itself program-wide and restores the console observer after).
class RecordingObserver : public StateChangeObserver
{
public:
    RecordingObserver() { StateChangeObserver::install(this); }
    ~RecordingObserver() override { StateChangeObserver::install(nullptr); }
    RecordingObserver(const RecordingObserver &) = delete;
    RecordingObserver &operator=(const RecordingObserver &) = delete;

    void onChange(const QString &type, const QString &current, const QString &next) override
    {
        lines << changeLine(type, current, next);
        changes << Change{type, next};
    }
    void onError(const QString &type, const QString &error) override { lines << errorLine(type, error); }

    // The states `holderType` moved to, in order, as their text forms.
    QStringList nextStates(const QString &holderType) const
    {
        QStringList states;
        for (const Change &change : changes) {
            if (change.holderType == holderType)
                states << change.next;
        }
        return states;
    }

    // The console lines the default observer would have written.
    QStringList lines;

private:
    struct Change
    {
        QString holderType;
        QString next;
    };
    QList<Change> changes;
};

} // namespace test_support
