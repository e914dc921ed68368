/*
 * Sets up a test fixture around a SimulatedStack. It owns a settings file in its own folder and
 * fake services, and connects them all through m_bindings for the code under test. The constructor
 * fills the bindings and shortens the timing options, and SetUp stops the test at once if the
 * stack or the settings folder could not be made. The free helpers build expected call texts and
 * fault rules, and check the order of log lines.
 */
#include "support/StackTestFixture.h"

#include "support/TaskTestHelpers.h"

#include <QHostAddress>
#include <QSettings>

#include <chrono>

namespace test_support {

QString toolCall(const QString &arguments)
{
    return QStringLiteral("tamso_cli.exe ") + arguments;
}

QString scCall(const QString &arguments)
{
    return QStringLiteral("sc ") + arguments;
}

// Only the argument prefix, exit code and error text are set; the other fault fields keep their
// defaults.
SimulatedFault failingCommand(const QStringList &args)
{
    SimulatedFault fault;
    fault.argsPrefix = args;
    fault.exitCode = 3;
    fault.standardError = QStringLiteral("boom\n");
    return fault;
}

SimulatedFault answeringCommand(const QStringList &args, const QString &output)
{
    SimulatedFault fault;
    fault.argsPrefix = args;
    fault.standardOutput = output;
    return fault;
}

::testing::AssertionResult containsInOrder(const QStringList &lines, const QStringList &expected)
{
    // Each expected line must come after the one found before it, and lines in between are
    // ignored. For lines {a, b, c, b}: expected {c, b} matches at 2 and then 3, while {c, a} fails
    // because no a comes after index 2.
    qsizetype next = 0;
    for (const QString &line : expected) {
        const qsizetype found = lines.indexOf(line, next);
        if (found < 0) {
            // All lines are joined with "|" so the whole log shows on one line of the failure
            // message.
            return ::testing::AssertionFailure() << "missing (in order): \"" << line.toStdString() << "\"\nin: \""
                                                 << lines.join(QStringLiteral("|")).toStdString() << "\"";
        }
        next = found + 1;
    }
    return ::testing::AssertionSuccess();
}

StackTestFixture::StackTestFixture()
    : settings(std::make_unique<AppSettings>(settingsDir.filePath(QStringLiteral("settings.ini"))))
{
    TamsoCliModel cli;
    cli.version = QStringLiteral("0.5.5");
    cli.installationDir = stack.installationDir();
    cli.basedCmd = stack.basedCmd();
    appInfor.cliInfor = cli;

    // The bindings point at members of this fixture, so they are valid only while the fixture
    // lives.
    m_bindings.appInfor = &appInfor;
    m_bindings.secureStorage = &secureStorage;
    m_bindings.appLog = &appLog;
    m_bindings.settings = settings.get();
    m_bindings.network = &network;
    m_bindings.detachedLauncher = &launcher;
    m_bindings.busCliOptions = &busCliOptions;
    m_bindings.statusPollingPause = &statusPollingPause;
    m_bindings.processRunner = &processRunner;

    using std::chrono::milliseconds;
    // Polling every 50 ms, giving up after 5 s and pausing 20 ms between delete retries keeps
    // update and delete tests short.
    busCliOptions.updateVersionPollPeriod = milliseconds(50);
    busCliOptions.updateVersionPollLimit = milliseconds(5000);
    busCliOptions.deleteRetryPauseStep = milliseconds(20);
}

void StackTestFixture::SetUp()
{
    // A fatal assertion in SetUp skips the test body, so no test runs against a stack that is only
    // half made.
    ASSERT_TRUE(stack.isValid());
    ASSERT_TRUE(settingsDir.isValid());
}

void StackTestFixture::storePortConfig(const AppPortConfigModel &config)
{
    // runTask waits for the save to finish, so the ports are stored before the caller goes on.
    const auto saved = runTask(secureStorage.saveAppPortConfig(config));
    ASSERT_TRUE(saved.isSuccess());
}

AppPortConfigModel StackTestFixture::storeFreePorts()
{
    AppPortConfigModel config;
    config.postgresPort = freeLocalPort();
    config.uplinkPort = freeLocalPort();
    config.downlinkPort = freeLocalPort();
    storePortConfig(config);
    return config;
}

void StackTestFixture::writePublicTomlPorts(int postgresPort, int uplinkPort, int downlinkPort)
{
    // %1 appears three times, so every dbport and mqtt_port agree. The arguments 5550, 2220 and
    // 12345 give the default text without server_name and ota_url.
    stack.writePublicToml(QStringLiteral("[postgres]\n"
                                         "dbport = %1\n\n"
                                         "[mosquitto]\n"
                                         "dbport = %1\n"
                                         "port = %2\n\n"
                                         "[tamso_core]\n"
                                         "dbport = %1\n"
                                         "port = %3\n"
                                         "mqtt_port = %2\n"
                                         "mqtt_mask_port = 2121\n"
                                         "app_url = \"https://stack.example.test\"\n")
                              .arg(postgresPort)
                              .arg(uplinkPort)
                              .arg(downlinkPort));
}

void StackTestFixture::setSetting(const QString &key, const QString &value)
{
    // The same settings.ini is written directly, and QSettings saves the value when `file` goes
    // out of scope.
    QSettings file(settingsDir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    file.setValue(key, value);
}

} // namespace test_support
