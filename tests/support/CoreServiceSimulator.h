#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "common/models/LoginRequestModel.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace test_support {

// One GraphQL request as the simulator received it.
struct CoreServiceRequest
{
    std::optional<QString> operationName; // the "operationName" sent
    nlohmann::ordered_json variables;     // null when none were sent
    std::optional<QString> authorization; // the Authorization header
    bool valid = true;                    // the schema accepted document and variables
    QStringList problems;                 // why it did not
};

// The core service simulator (testbed/core_service) as a real process on a
// free port of 127.0.0.1, for the life of the object. Control commands are
// those of testbed/README.md. When the object goes, the running test fails
// for every request whose document or variables the schema rejected.
class CoreServiceSimulator
{
public:
    CoreServiceSimulator();
    ~CoreServiceSimulator();
    CoreServiceSimulator(const CoreServiceSimulator &) = delete;
    CoreServiceSimulator &operator=(const CoreServiceSimulator &) = delete;

    bool isRunning() const { return m_port > 0; }
    // Why it could not start (empty when it runs).
    const QString &startFailure() const { return m_startFailure; }
    int port() const { return m_port; }

    // Sends one control command; fails the test when it is refused.
    void control(const nlohmann::ordered_json &command);
    // Appends one fault rule.
    void addFault(const nlohmann::ordered_json &rule);
    // The accounts that may sign in, replacing the default one.
    void setAccounts(const QList<LoginRequestModel> &accounts);

    QList<CoreServiceRequest> requests();
    // The operation names of the requests received, in order.
    QStringList operationNames();
    void clearRequests();

    // {"devices", "accessTokens", "refreshTokens", "issuedTokens"}.
    nlohmann::ordered_json state();

private:
    // Answers the body of a control call; fails the test and answers null on
    // any failure.
    nlohmann::ordered_json call(const QByteArray &method, const QString &path, const QByteArray &body = {});
    void stop();

    QProcess m_process;
    int m_port = 0;
    QString m_startFailure;
};

// A control command that appends one fault rule.
nlohmann::ordered_json faultCommand(const nlohmann::ordered_json &rule);

} // namespace test_support
