// Fills the secure store of the current user's profile (HOME, XDG_DATA_HOME)
// with the records of an installed, configured stack whose tool sits in
// FOLDER/tamso-bus-cli, so the program starts on the home dashboard.
//
//   home_profile_setup FOLDER
#include "common/SecureStorage.h"
#include "platform/PlatformServices.h"
#include "platform/SecretStore.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>

namespace {

// Awaits the save and keeps only whether its ResState reports success, so one helper serves every
// record type.
template <typename T> QCoro::Task<bool> succeeded(QCoro::Task<ResState<T>> task)
{
    const ResState<T> state = co_await std::move(task);
    co_return state.isSuccess();
}

// Blocks until the save task has finished, which lets main chain the saves synchronously with &&.
template <typename T> bool stored(QCoro::Task<ResState<T>> task)
{
    return QCoro::waitFor(succeeded(std::move(task)));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Exactly one argument, the folder, is accepted; a wrong count exits with 2, apart from the 1
    // of a failed save.
    if (argc != 2) {
        std::fprintf(stderr, "usage: home_profile_setup FOLDER\n");
        return 2;
    }
    // Made absolute so the stored folder and command do not depend on the working directory: run
    // from /home/u with tools, both records hold /home/u/tools and /home/u/tools/tamso-bus-cli.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString basedCmd = folder + QStringLiteral("/tamso-bus-cli");
    // storage holds the platform's secret store by reference, so platform is declared first and
    // outlives it.
    const std::unique_ptr<platform::PlatformServices> platform = platform::createPlatformServices();
    SecureStorage storage(*platform->secretStore);

    UserModel user;
    user.userId = QStringLiteral("bench");
    user.fullName = QStringLiteral("Bench Operator");
    user.birthday = JsonNumber(static_cast<std::int64_t>(QDateTime::currentMSecsSinceEpoch()));
    user.role = QStringLiteral("admin");
    TamsoCliModel cli;
    cli.version = QStringLiteral("0.5.5");
    cli.userId = user.userId;
    cli.isInit = true;
    cli.installationDir = folder;
    cli.basedCmd = basedCmd;
    TamsoCoreModel core;
    core.version = QStringLiteral("1.1.1");
    core.userId = user.userId;
    core.isInit = true;
    core.installationDir = folder;
    core.basedCmd = basedCmd;
    core.dbPort = 5432;
    core.mqttPort = 1883;
    core.maskMqttPort = 1883;
    const AppPortConfigModel ports{QStringLiteral("localhost"), 1883, 8080, 5432};
    DnsPortConfigModel dns;
    dns.dns = QStringLiteral("localhost");
    dns.uplink = 1883;

    // The saves run in this order and && stops at the first failure, leaving later records unsaved
    // while earlier ones stay written.
    const bool ok = stored(storage.saveCurrentUser(user)) && stored(storage.saveTamsoCli(cli)) &&
                    stored(storage.saveTamsoCore(core)) && stored(storage.saveAppPortConfig(ports)) &&
                    stored(storage.saveDnsPortConfig(dns));
    if (!ok) {
        std::fprintf(stderr, "the records could not be stored\n");
        return 1;
    }
    return 0;
}
