#pragma once

#include <QMetaObject>

#include <chrono>
#include <memory>

class ProcessRunner;
class QNetworkAccessManager;

// Ways for a test to know the program has gone past a point, so that a check
// that something did NOT happen has really seen the moment it would have
// happened, however slow the machine. Each runs the event loop until a marker
// placed behind the work in question has been reached.
namespace test_support {

// Runs the event loop until a timer of `span`, started now, has fired, and
// what was posted until then has run. Qt fires due timers in the order they
// fall due, so a timer that falls due within `span` (a period started before)
// has fired by then, with everything it does without waiting. False when
// the marker never came (an event loop stuck for minutes).
bool passTimersDueWithin(std::chrono::milliseconds span);

// Runs one more command through `runner` (the test's command runner) and
// waits for it. The runner runs commands in the order asked, so every command
// asked before this call has ended when it returns. A failure of the marker
// fails the test.
void finishCommandsAskedSoFar(ProcessRunner &runner);

// Counts the replies of a QNetworkAccessManager that the program has handled:
// a reply counts once a marker queued when it finished has run, which is
// after everything that reply's end set off without waiting (a coroutine
// resumed by it runs up to its next wait). Counts from its construction.
class HandledReplies
{
public:
    explicit HandledReplies(QNetworkAccessManager &network);
    HandledReplies(const HandledReplies &) = delete;
    HandledReplies &operator=(const HandledReplies &) = delete;
    ~HandledReplies();

    int count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
    QMetaObject::Connection m_connection;
};

} // namespace test_support
