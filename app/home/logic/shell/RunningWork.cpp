/*
 * Keeps the list of registered long operations, each an Item with an id, its progress and an
 * optional stop callback. It emits changed whenever the list or a progress changes. Entries handed
 * out by begin() update and remove their item by looking it up by id each time, since the list can
 * change between calls. stopForExit() calls the stop callbacks, then waits on changed until the
 * works it asked have removed their items or the limit passes.
 */
#include "home/logic/shell/RunningWork.h"

#include <qcoro/qcorosignal.h>

#include <QDeadlineTimer>

#include <utility>

namespace {

// Waits for the next `changed` of `work`, at most `limit`.
QCoro::Task<> nextChange(QPointer<RunningWork> work, std::chrono::milliseconds limit)
{
    if (!work)
        co_return;
    // The wait ends on the next changed or when `limit` runs out, whichever comes first.
    auto changed = qCoro(work.data(), &RunningWork::changed, limit);
    co_await std::move(changed);
}

} // namespace

RunningWork::RunningWork(QObject *parent)
    : QObject(parent)
{}

RunningWork::~RunningWork() = default;

RunningWork::Entry RunningWork::begin(RunningWork *work, RunningWorkKind kind)
{
    if (!work)
        return Entry();
    // Ids start at 1, so the 0 held by an empty Entry never matches an item.
    const int id = work->m_nextId++;
    work->m_items.append(Item{id, RunningWorkProgress{kind, 0, 0}, {}});
    emit work->changed();
    return Entry(work, id);
}

QList<RunningWorkProgress> RunningWork::running() const
{
    QList<RunningWorkProgress> progress;
    for (const Item &item : m_items)
        progress.append(item.progress);
    return progress;
}

RunningWork::Item *RunningWork::find(int id)
{
    for (Item &item : m_items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

void RunningWork::remove(int id)
{
    // changed is emitted only when something was removed, so ending an already removed entry is
    // silent.
    const qsizetype removed = m_items.removeIf([id](const Item &item) { return item.id == id; });
    if (removed > 0)
        emit changed();
}

bool RunningWork::anyStoppingLeft(const QList<int> &stopping) const
{
    for (const Item &item : m_items) {
        if (stopping.contains(item.id))
            return true;
    }
    return false;
}

QCoro::Task<> RunningWork::stopForExit(std::chrono::milliseconds limit)
{
    const QPointer<RunningWork> self(this);
    QList<int> stopping;
    QList<std::function<void()>> stops;
    // The ids and copies of the callbacks are gathered before any stop is called, since a stop may
    // remove items from m_items.
    for (const Item &item : std::as_const(m_items)) {
        if (item.stop) {
            stopping.append(item.id);
            stops.append(item.stop);
        }
    }
    // A stop may end its work at once, which changes the list.
    for (const std::function<void()> &stop : std::as_const(stops))
        stop();
    const QDeadlineTimer deadline(limit);
    // Only the works that were asked are waited for. The loop also ends if this object is
    // destroyed or the deadline passes.
    while (self && self->anyStoppingLeft(stopping) && !deadline.hasExpired()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        co_await nextChange(self, left);
    }
}

RunningWork::Entry::Entry(RunningWork *work, int id)
    : m_work(work)
    , m_id(id)
{}

// The source is left empty, so its destructor removes nothing.
RunningWork::Entry::Entry(Entry &&other) noexcept
    : m_work(std::exchange(other.m_work, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{}

RunningWork::Entry &RunningWork::Entry::operator=(Entry &&other) noexcept
{
    if (this != &other) {
        // Assigning over an entry first ends the registration it held.
        end();
        m_work = std::exchange(other.m_work, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

RunningWork::Entry::~Entry()
{
    end();
}

void RunningWork::Entry::setProgress(qint64 done, qint64 total)
{
    if (!m_work)
        return;
    Item *item = m_work->find(m_id);
    // An unchanged progress emits nothing, so repeated updates with the same numbers cause no
    // extra changed signals.
    if (!item || (item->progress.done == done && item->progress.total == total))
        return;
    item->progress.done = done;
    item->progress.total = total;
    emit m_work->changed();
}

void RunningWork::Entry::setStopForExit(std::function<void()> stop)
{
    if (!m_work)
        return;
    // Ignored once the item is gone.
    if (Item *item = m_work->find(m_id))
        item->stop = std::move(stop);
}

void RunningWork::Entry::end()
{
    // m_work is a QPointer, so ending after the RunningWork is destroyed does nothing, and ending
    // twice removes only once.
    if (m_work)
        m_work->remove(m_id);
    m_work = nullptr;
    m_id = 0;
}
