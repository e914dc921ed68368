/*
 * Starts the simulator script under node, learns its port from the output, and then drives it over
 * HTTP: each control command, request list and state query goes through call, which waits in a
 * local event loop for the reply or a timeout. A failed start leaves port zero and a reason, which
 * call reports as a test failure. The destructor fetches the recorded requests once more to fail
 * the test for any the schema rejected, then stops the process.
 */
#include "support/CoreServiceSimulator.h"

#include "support/ProcessEnd.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace test_support {

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kControlTimeoutMs = 10000;
// Debian's JavaScript modules; the node on PATH may not look there itself.
constexpr const char *kDebianNodeModules = "/usr/share/nodejs";

// Answers the string under key, or nothing when it is missing or not a string.
std::optional<QString> optionalText(const nlohmann::ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

CoreServiceSimulator::CoreServiceSimulator()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        m_startFailure = QStringLiteral("node is not on PATH");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString modules = environment.value(QStringLiteral("NODE_PATH"));
    // Appends the Debian module folder to any NODE_PATH already set, separated by a colon, or uses
    // it alone.
    environment.insert(QStringLiteral("NODE_PATH"), modules.isEmpty()
                                                        ? QString::fromLatin1(kDebianNodeModules)
                                                        : modules + QLatin1Char(':') + kDebianNodeModules);
    m_process.setProcessEnvironment(environment);
    endWithTestProgram(m_process, SIGTERM);
    // With port 0 the port is not known here; the loop below reads it from the simulator's output.
    m_process.start(node, {QStringLiteral(TAMSO_SOURCE_DIR "/testbed/core_service/server.js"), QStringLiteral("--port"),
                           QStringLiteral("0")});
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_startFailure = QStringLiteral("node did not start: ") + m_process.errorString();
        return;
    }
    static const QRegularExpression listening(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)"));
    // Reads lines until one matches; each wait may take up to 15 s, and a wait that times out or
    // sees the process end fails the start, with the simulator's standard error as the reason.
    while (m_port == 0) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(kStartTimeoutMs)) {
            m_startFailure =
                QStringLiteral("the simulator printed no port: ") + QString::fromUtf8(m_process.readAllStandardError());
            stop();
            return;
        }
        while (m_process.canReadLine()) {
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(m_process.readLine()));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
    }
}

CoreServiceSimulator::~CoreServiceSimulator()
{
    if (isRunning()) {
        for (const CoreServiceRequest &request : requests()) {
            if (!request.valid)
                ADD_FAILURE() << "The core service simulator rejected "
                              << request.operationName.value_or(QStringLiteral("<no name>")).toStdString() << ": "
                              << request.problems.join(QStringLiteral("; ")).toStdString();
        }
    }
    stop();
}

void CoreServiceSimulator::stop()
{
    endProcess(m_process);
}

nlohmann::ordered_json CoreServiceSimulator::call(const QByteArray &method, const QString &path, const QByteArray &body)
{
    if (!isRunning()) {
        ADD_FAILURE() << "The core service simulator does not run: " << m_startFailure.toStdString();
        // A null answer is not an array, so requests then returns an empty list.
        return nullptr;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer bounds the wait at 10 s; a reply still unfinished then counts as failed below.
    QTimer::singleShot(kControlTimeoutMs, &loop, &QEventLoop::quit);
    // A reply that has already finished would not emit finished again, so the loop only runs while
    // it is pending.
    if (!reply->isFinished())
        loop.exec();
    const bool finished = reply->isFinished();
    const QByteArray answer = reply->readAll();
    const auto error = reply->error();
    delete reply;
    if (!finished || error != QNetworkReply::NoError) {
        ADD_FAILURE() << "Control call " << method.toStdString() << " " << path.toStdString() << " failed";
        return nullptr;
    }
    // Parsing without exceptions answers a discarded value for a body that is not JSON, which
    // requests also treats as not an array.
    return nlohmann::ordered_json::parse(answer.toStdString(), nullptr, false);
}

void CoreServiceSimulator::control(const nlohmann::ordered_json &command)
{
    // The answer is dropped; a refused command shows only as the failure call adds.
    call("POST", QStringLiteral("/control"), QByteArray::fromStdString(command.dump()));
}

void CoreServiceSimulator::addFault(const nlohmann::ordered_json &rule)
{
    control(faultCommand(rule));
}

void CoreServiceSimulator::setAccounts(const QList<LoginRequestModel> &accounts)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const LoginRequestModel &account : accounts)
        list.push_back(account.toJson());
    control({{"accounts", list}});
}

// Wraps the rule as {"faults": [rule]}, the command addFault sends.
nlohmann::ordered_json faultCommand(const nlohmann::ordered_json &rule)
{
    nlohmann::ordered_json command;
    command["faults"] = nlohmann::ordered_json::array();
    command["faults"].push_back(rule);
    return command;
}

QList<CoreServiceRequest> CoreServiceSimulator::requests()
{
    QList<CoreServiceRequest> requests;
    const nlohmann::ordered_json answer = call("GET", QStringLiteral("/control/requests"));
    if (!answer.is_array())
        return requests;
    for (const auto &entry : answer) {
        CoreServiceRequest request;
        request.operationName = optionalText(entry, "operationName");
        request.variables = entry.value("variables", nlohmann::ordered_json());
        request.authorization = optionalText(entry, "authorization");
        // A missing valid flag counts as valid and missing problems as none, so only entries the
        // simulator marks invalid fail the test at destruction.
        request.valid = entry.value("valid", true);
        for (const auto &problem : entry.value("problems", nlohmann::ordered_json::array()))
            request.problems.append(QString::fromStdString(problem.get<std::string>()));
        requests.append(request);
    }
    return requests;
}

QStringList CoreServiceSimulator::operationNames()
{
    QStringList names;
    // A request without an operation name adds an empty string, keeping names aligned with
    // requests by index.
    for (const CoreServiceRequest &request : requests())
        names.append(request.operationName.value_or(QString()));
    return names;
}

void CoreServiceSimulator::clearRequests()
{
    control({{"clearRequests", true}});
}

nlohmann::ordered_json CoreServiceSimulator::state()
{
    return call("GET", QStringLiteral("/control/state"));
}

} // namespace test_support
