#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

// The long operations the operator is asked about before the program ends.
enum class RunningWorkKind {
    Import,       // a spreadsheet import sending its rows
    Export,       // a Kepware project export
    PortSync,     // a port sync of a Kepware project file
    ToolDownload, // the tool's download and unpacking
    Update,       // the update run of the tool, the core service and this program
    Uninstall,    // the removal of the whole stack
};

// What runs and how far it got; `total` 0: no count is known.
struct RunningWorkProgress
{
    RunningWorkKind kind = RunningWorkKind::Import;
    qint64 done = 0;
    qint64 total = 0;

    friend bool operator==(const RunningWorkProgress &, const RunningWorkProgress &) = default;
};

// The long operations that run now. Each registers itself for as long as it
// runs (an `Entry` it keeps) with its progress, so that ending the program
// asks first and lets what can stop cleanly do so. One for the program.
class RunningWork : public QObject
{
    Q_OBJECT
public:
    class Entry;

    explicit RunningWork(QObject *parent = nullptr);
    ~RunningWork() override;

    // Registers a work of `kind` until the entry goes or ends. With no
    // `work` (a test that follows none) the entry registers nothing.
    static Entry begin(RunningWork *work, RunningWorkKind kind);

    // What runs now, oldest first.
    QList<RunningWorkProgress> running() const;
    bool isIdle() const { return m_items.isEmpty(); }

    // Asks every running work that can stop to stop at its next step and
    // waits until those have ended, at most `limit`. What cannot stop is
    // cut off with the program.
    QCoro::Task<> stopForExit(std::chrono::milliseconds limit);

signals:
    // A work began, ended or moved on.
    void changed();

private:
    struct Item
    {
        int id = 0;
        RunningWorkProgress progress;
        std::function<void()> stop;
    };

    Item *find(int id);
    void remove(int id);
    bool anyStoppingLeft(const QList<int> &stopping) const;

    QList<Item> m_items;
    int m_nextId = 1;
};

// One work's registration; ends when destroyed. Movable, not copyable.
class RunningWork::Entry
{
public:
    Entry() = default;
    Entry(Entry &&other) noexcept;
    Entry &operator=(Entry &&other) noexcept;
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
    ~Entry();

    void setProgress(qint64 done, qint64 total);
    // How the work stops when the program ends while it runs: `stop` asks it
    // to stop at its next step; the work ends its entry once it has stopped
    // and put in order what it leaves (a log line, a stored record).
    void setStopForExit(std::function<void()> stop);
    void end();

private:
    friend class RunningWork;
    Entry(RunningWork *work, int id);

    QPointer<RunningWork> m_work;
    int m_id = 0;
};
