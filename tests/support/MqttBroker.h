#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>

struct FleetSettings;

namespace test_support {

// Debian's mosquitto broker as a real process on a free port of 127.0.0.1,
// with a generated configuration, for the life of the object. It may ask
// for a user name and password (a generated password file), and may listen
// with TLS only, behind a CA and a server certificate (for "localhost" and
// 127.0.0.1) that openssl generates here. Its log, on standard error, says
// every connection it gets.
class MqttBroker
{
public:
    struct Options
    {
        // User name and password pairs; with any, anonymous clients are refused.
        QList<std::pair<QString, QString>> users;
        bool tls = false;
    };

    MqttBroker();
    explicit MqttBroker(Options options);
    ~MqttBroker();
    MqttBroker(const MqttBroker &) = delete;
    MqttBroker &operator=(const MqttBroker &) = delete;

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running && m_port > 0; }
    // Why it could not start (empty when it runs).
    const QString &startFailure() const { return m_startFailure; }
    int port() const { return m_port; }
    // "mqtt://127.0.0.1:{port}", or "mqtts://localhost:{port}" with TLS.
    QString address() const;
    // The CA that signed the broker's certificate, and one that did not.
    QString caFile() const;
    QString otherCaFile() const;

    // Stops the broker; retained messages are gone with it.
    void stop();
    // Starts it again on the same port; true when it listens.
    bool restart();

    // Everything the broker logged so far.
    QString log();
    // How many clients connected (or tried to) so far.
    int connectionCount();

    // The retained message at `topic` as mosquitto_sub reads it, empty when
    // there is none. Signs in as the first user, if any.
    QByteArray retained(const QString &topic);
    // Publishes with mosquitto_pub, retained; true when it was accepted.
    bool publishRetained(const QString &topic, const QByteArray &payload);

    // Subscribes mosquitto_sub to every topic until the object goes; the
    // text of every message the broker passed on since (topic and payload).
    void startRecording();
    QString recorded();

private:
    bool start();
    bool generateCertificates();
    bool writePasswordFile();
    QStringList clientArguments() const;
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

    Options m_options;
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QProcess> m_recorder;
    QString m_log;
    QByteArray m_recorded;
    int m_port = 0;
    QString m_startFailure;
};

// Fleet reporting to `broker` as the site `site`, anonymously.
FleetSettings fleetSettingsFor(const MqttBroker &broker, const QString &site);

} // namespace test_support
