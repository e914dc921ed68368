/*
 * Tests activating a running instance through a named local socket. activationServerName derives a
 * socket name from a lock-file path. ActivationListener listens on that name and emits
 * activationRequested for each request it answers. requestActivation connects, waits for the
 * answer within a timeout, and otherwise fails with a text naming the cause. uniqueName builds
 * each name from a fresh UUID, so tests never share a socket.
 */
#include "common/InstanceActivation.h"
#include "support/TaskTestHelpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QUuid>

using namespace std::chrono_literals;
using test_support::failureText;
using test_support::runTask;

namespace {

QString uniqueName()
{
    return activationServerName(QDir::tempPath() + QStringLiteral("/") + QUuid::createUuid().toString(QUuid::Id128));
}

TEST(InstanceActivationTest, TheListenerIsAskedToShowItsWindowAndAnswers)
{
    const QString name = uniqueName();
    ActivationListener listener;
    listener.listen(name);
    int requests = 0;
    QObject::connect(&listener, &ActivationListener::activationRequested, [&] { ++requests; });

    // runTask waits for each request to be answered, so the count is final when it is checked.
    runTask(requestActivation(name, 2s));
    runTask(requestActivation(name, 2s));
    EXPECT_EQ(requests, 2);
}

TEST(InstanceActivationTest, FailsWhenNobodyListensOrNobodyAnswers)
{
    const QString nobody = uniqueName();
    EXPECT_EQ(failureText(requestActivation(nobody, 2s)),
              QStringLiteral("no running instance is listening for bring-to-front requests"));

    // A listener that never answers.
    const QString silentName = uniqueName();
    // A bare QLocalServer accepts the connection but never replies, so the request must give up
    // after 100 ms.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(silentName));
    EXPECT_EQ(failureText(requestActivation(silentName, 100ms)),
              QStringLiteral("no answer from the running instance within 100 ms"));
}

TEST(InstanceActivationTest, ListeningReplacesALeftoverOfAKilledInstance)
{
    const QString name = uniqueName();
    // What a killed instance leaves behind on Linux: the socket's file.
    const QString leftover = QDir::tempPath() + QLatin1Char('/') + name;
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ActivationListener listener;
    // listen must replace the stale file and still serve a request.
    listener.listen(name);
    EXPECT_TRUE(listener.isListening());
    runTask(requestActivation(name, 2s));
}

TEST(InstanceActivationTest, NamesDifferPerLockFile)
{
    // The name depends only on the lock-file path: the same path gives the same name, different
    // paths give different names, and every name has a fixed prefix.
    EXPECT_EQ(activationServerName(QStringLiteral("/home/a/Documents/tamso_dozi.lock")),
              activationServerName(QStringLiteral("/home/a/Documents/tamso_dozi.lock")));
    EXPECT_NE(activationServerName(QStringLiteral("/home/a/Documents/tamso_dozi.lock")),
              activationServerName(QStringLiteral("/home/b/Documents/tamso_dozi.lock")));
    EXPECT_TRUE(activationServerName(QStringLiteral("x")).startsWith(QStringLiteral("tamso_dozi-")));
}

} // namespace
