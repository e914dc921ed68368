/*
 * Runs a mosquitto broker for one test. The constructor checks for a temporary folder and the
 * program, generates TLS files with openssl and a password file with mosquitto_passwd when asked,
 * and takes a port from freeLocalPort. It then writes a configuration and starts the broker. The
 * first failing step stops the setup and leaves its reason in m_startFailure. log() gathers the
 * broker's standard error into m_log, which the start wait, connectionCount and startRecording all
 * search. The client helpers run mosquitto_sub and mosquitto_pub with arguments built by
 * clientArguments to match the TLS setting and the first user.
 */
#include "support/MqttBroker.h"

#include "home/logic/fleet/FleetSettings.h"
#include "support/LocalPorts.h"
#include "support/ProcessEnd.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTest>

#ifdef __linux__
#include <unistd.h>
#endif

namespace test_support {

namespace {

// Both waits are fifteen seconds: the broker coming up, and each client or openssl run.
constexpr int kStartTimeoutMs = 15000;
constexpr int kClientTimeoutMs = 15000;

} // namespace

MqttBroker::MqttBroker()
    : MqttBroker(Options())
{}

MqttBroker::MqttBroker(Options options)
    : m_options(std::move(options))
{
    if (!m_folder.isValid()) {
        m_startFailure = QStringLiteral("no temporary folder");
        return;
    }
    // Looked for in /usr/sbin, then on the search path, the same order start() uses.
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")}).isEmpty() &&
        QStandardPaths::findExecutable(QStringLiteral("mosquitto")).isEmpty()) {
        m_startFailure = QStringLiteral("mosquitto is not installed (scripts/install-deps.sh)");
        return;
    }
    // Certificates and passwords come before the configuration, which names their files.
    if (m_options.tls && !generateCertificates())
        return;
    if (!m_options.users.isEmpty() && !writePasswordFile())
        return;
    // Kept from other tests while this one runs: the broker restarts on it.
    m_port = freeLocalPort();
    // 0 means freeLocalPort found no port.
    if (m_port == 0) {
        m_startFailure = QStringLiteral("no free port");
        return;
    }
    QFile config(m_folder.filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::WriteOnly)) {
        m_startFailure = QStringLiteral("cannot write the configuration");
        return;
    }
    // The listener is bound to loopback only. Persistence off means retained messages die with the
    // process. The log goes to standard error, which log() reads. Connection messages supply the
    // "New connection from" lines that connectionCount counts.
    QStringList lines{QStringLiteral("listener %1 127.0.0.1").arg(m_port), QStringLiteral("persistence false"),
                      QStringLiteral("log_dest stderr"), QStringLiteral("log_type all"),
                      QStringLiteral("connection_messages true")};
#ifdef __linux__
    // Run as root, mosquitto would switch to its own user, who cannot read
    // the files in this test's folder.
    if (::geteuid() == 0)
        lines << QStringLiteral("user root");
#endif
    // With no users, any client may connect; with users, only those in the password file.
    if (m_options.users.isEmpty()) {
        lines << QStringLiteral("allow_anonymous true");
    } else {
        lines << QStringLiteral("allow_anonymous false")
              << QStringLiteral("password_file %1").arg(m_folder.filePath(QStringLiteral("passwords")));
    }
    if (m_options.tls) {
        lines << QStringLiteral("cafile %1").arg(caFile())
              << QStringLiteral("certfile %1").arg(m_folder.filePath(QStringLiteral("server.pem")))
              << QStringLiteral("keyfile %1").arg(m_folder.filePath(QStringLiteral("server.key")));
    }
    config.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    config.close();
    // The result is not checked here; a failure leaves m_startFailure set and isRunning() false.
    start();
}

MqttBroker::~MqttBroker()
{
    // The recording subscriber is ended before the broker it is connected to.
    if (m_recorder)
        endProcess(*m_recorder);
    stop();
}

bool MqttBroker::start()
{
    // Each start makes a fresh process, so restart() replaces the one stop() ended.
    m_process = std::make_unique<QProcess>();
    endWithTestProgram(*m_process, SIGTERM);
    QString program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")});
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    m_process->start(program, {QStringLiteral("-c"), m_folder.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        m_startFailure = QStringLiteral("mosquitto did not start: ") + m_process->errorString();
        return false;
    }
    // It says so once its listener is open.
    const bool running = QTest::qWaitFor([this] { return log().contains(QLatin1String(" running")) ||
                                                          m_process->state() != QProcess::Running; },
                                         kStartTimeoutMs);
    // running false means the wait timed out; the state check catches a broker that exited instead
    // of logging " running".
    if (!running || m_process->state() != QProcess::Running) {
        m_startFailure = QStringLiteral("mosquitto did not come up: ") + log();
        return false;
    }
    // Cleared so a successful restart does not keep an earlier reason.
    m_startFailure.clear();
    return true;
}

void MqttBroker::stop()
{
    if (!m_process)
        return;
    endProcess(*m_process);
    // Reading the log once more after the end keeps the broker's last output in m_log before the
    // process is replaced.
    log();
}

bool MqttBroker::restart()
{
    stop();
    return start();
}

QString MqttBroker::address() const
{
    // With TLS the host is "localhost", one of the names in the server certificate's
    // subjectAltName.
    return m_options.tls ? QStringLiteral("mqtts://localhost:%1").arg(m_port)
                         : QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port);
}

QString MqttBroker::caFile() const
{
    return m_folder.filePath(QStringLiteral("ca.pem"));
}

QString MqttBroker::otherCaFile() const
{
    return m_folder.filePath(QStringLiteral("other-ca.pem"));
}

QString MqttBroker::log()
{
    if (m_process)
        m_log += QString::fromUtf8(m_process->readAllStandardError());
    return m_log;
}

int MqttBroker::connectionCount()
{
    // Counts over the whole gathered log, so connections from before a restart are included.
    return int(log().count(QLatin1String("New connection from")));
}

QStringList MqttBroker::clientArguments() const
{
    // The host and port match address(), and only the first user's name and password are passed.
    QStringList arguments{QStringLiteral("-h"), m_options.tls ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"),
                          QStringLiteral("-p"), QString::number(m_port)};
    if (m_options.tls)
        arguments << QStringLiteral("--cafile") << caFile();
    if (!m_options.users.isEmpty())
        arguments << QStringLiteral("-u") << m_options.users.first().first << QStringLiteral("-P")
                  << m_options.users.first().second;
    return arguments;
}

bool MqttBroker::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    endWithTestProgram(process, SIGTERM);
    process.start(program, arguments);
    // On a timeout the client is killed and output is left untouched.
    if (!process.waitForFinished(kClientTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // Success needs both a normal exit and exit code 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray MqttBroker::retained(const QString &topic)
{
    QByteArray output;
    // Retained messages come at once; -W ends the wait when there is none.
    run(QStringLiteral("mosquitto_sub"),
        clientArguments() << QStringLiteral("-t") << topic << QStringLiteral("-C") << QStringLiteral("1")
                          << QStringLiteral("-W") << QStringLiteral("2") << QStringLiteral("--retained-only"),
        &output);
    // mosquitto_sub ends each printed message with a line end; only that one is removed, so a
    // payload ending in '\n' keeps its own. The result of run is not checked: with no retained
    // message, output stays empty.
    if (output.endsWith('\n'))
        output.chop(1);
    return output;
}

bool MqttBroker::publishRetained(const QString &topic, const QByteArray &payload)
{
    // The payload goes through a file with -f so any bytes reach the broker unchanged; the folder
    // is removed on return, after the publisher has ended.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("payload")));
    if (!file.open(QIODevice::WriteOnly) || file.write(payload) != payload.size())
        return false;
    file.close();
    return run(QStringLiteral("mosquitto_pub"), clientArguments() << QStringLiteral("-t") << topic
                                                                  << QStringLiteral("-r") << QStringLiteral("-f")
                                                                  << file.fileName());
}

void MqttBroker::startRecording()
{
    m_recorder = std::make_unique<QProcess>();
    endWithTestProgram(*m_recorder, SIGTERM);
    // The broker logs every SUBSCRIBE it gets. The count taken before starting keeps earlier
    // subscriptions from ending the wait.
    const auto subscriptions = [this] { return log().count(QLatin1String("Received SUBSCRIBE")); };
    const qsizetype before = subscriptions();
    // -v prints each message's topic before its payload; "#" matches every topic.
    m_recorder->start(QStringLiteral("mosquitto_sub"),
                      clientArguments() << QStringLiteral("-v") << QStringLiteral("-t") << QStringLiteral("#"));
    // Recording has begun once the broker has the subscription.
    EXPECT_TRUE(QTest::qWaitFor([&] { return subscriptions() > before; }, kClientTimeoutMs));
}

QString MqttBroker::recorded()
{
    // Output is added to m_recorded, so each call returns everything since recording began.
    if (m_recorder)
        m_recorded += m_recorder->readAllStandardOutput();
    return QString::fromUtf8(m_recorded);
}

bool MqttBroker::generateCertificates()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        m_startFailure = QStringLiteral("openssl is not installed");
        return false;
    }
    const auto path = [this](const char *name) { return m_folder.filePath(QLatin1String(name)); };
    QFile extensions(path("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_startFailure = QStringLiteral("cannot write the certificate extensions");
        return false;
    }
    // The server certificate names both localhost and 127.0.0.1.
    extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    extensions.close();
    // Each key is a new P-256 EC key; -nodes leaves it unencrypted, so no passphrase is needed to
    // read it.
    const QStringList newKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Order matters: the signing CA, an unrelated CA, the server key with its request, and then
    // the request signed by the first CA, which needs ca.key and server.csr from earlier steps.
    const QList<QStringList> steps{
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
            QStringList{QStringLiteral("-keyout"), path("ca.key"), QStringLiteral("-out"), caFile(),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Tamso Test CA")},
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey +
            QStringList{QStringLiteral("-keyout"), path("other-ca.key"), QStringLiteral("-out"), otherCaFile(),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Another Test CA")},
        QStringList{QStringLiteral("req")} + newKey +
            QStringList{QStringLiteral("-keyout"), path("server.key"), QStringLiteral("-out"), path("server.csr"),
                        QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
        QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path("server.csr"),
                    QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), path("ca.key"),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path("server.pem"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), path("server.ext")},
    };
    // The first failing openssl step stops the rest, and its full command goes into the failure
    // text.
    for (const QStringList &step : steps) {
        if (!run(openssl, step)) {
            m_startFailure = QStringLiteral("openssl failed: ") + step.join(QLatin1Char(' '));
            return false;
        }
    }
    return true;
}

bool MqttBroker::writePasswordFile()
{
    const QString file = m_folder.filePath(QStringLiteral("passwords"));
    bool first = true;
    for (const auto &[user, password] : m_options.users) {
        // -b takes the password from the command line.
        QStringList arguments{QStringLiteral("-b"), file, user, password};
        if (first)
            arguments.prepend(QStringLiteral("-c"));
        first = false;
        if (!run(QStringLiteral("mosquitto_passwd"), arguments)) {
            m_startFailure = QStringLiteral("mosquitto_passwd failed");
            return false;
        }
    }
    return true;
}

FleetSettings fleetSettingsFor(const MqttBroker &broker, const QString &site)
{
    // Only these fields are set; every other setting keeps its default.
    FleetSettings settings;
    settings.config.enabled = true;
    settings.config.brokerAddress = broker.address();
    settings.config.siteName = site;
    settings.config.topicPrefix = QStringLiteral("tamso/fleet");
    return settings;
}

} // namespace test_support
