#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class ServiceChangeGuard;

// A stack service that was running at one reading of the statuses and is not
// at the next, with no flow of this panel changing the services in between:
// it stopped by itself (it crashed, or someone stopped it elsewhere).
struct ServiceStoppedByItself
{
    QString service;
    QString status;
    bool operator==(const ServiceStoppedByItself &) const = default;
};

// Compares each reading of the dashboard's poll with the one before. A
// service is reported at most once until it runs again. Readings between
// which an operator's flow held the service-change pass (a stop from the
// dashboard, new ports) only set the next comparison's starting point, and
// so does a reading after `forget()`. An "unknown" status (a reading that
// failed) says nothing about the service and changes nothing.
class ServiceStopWatch
{
public:
    // `operatorChanges` is program-wide and outlives the watch.
    explicit ServiceStopWatch(const ServiceChangeGuard *operatorChanges);

    // Taken when a reading begins: a reading during which an operator's flow
    // held the pass, even for part of it, is no sample.
    struct ReadingStart
    {
        int passesBegun = 0;
        bool operatorBusy = false;
    };
    ReadingStart readingBegins() const;
    QList<ServiceStoppedByItself> stoppedSince(ReadingStart start, const QMap<QString, QString> &statuses);
    // The next reading only sets the starting point (the poll was paused).
    void forget();

private:
    const ServiceChangeGuard *m_operatorChanges;
    std::optional<int> m_passesAtLastReading;
    QSet<QString> m_running;
};
