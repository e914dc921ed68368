#pragma once

#include "home/data/services/ApiService.h"

#include <QString>

// Names of the tool and its services, status words and fallback ports, as the
// tool knows them.
namespace Stack {

// The tool's file name inside `basedCmd`.
inline const QString toolFileName = QStringLiteral("tamso_cli.exe");
// The tool's package in the release repository, and the folder inside the
// installation folder it is unpacked into.
inline const QString toolPackageName = QStringLiteral("tamso-bus-cli");
inline const QString toolFolderName = QStringLiteral("tamso-bus-cli");
// The tool package of a fresh installation, and the one an older tool is
// upgraded to by downloading it.
inline const QString freshToolPackageVersion = QLatin1String(ApiService::kTamsoCliVersion);
inline const QString zipUpgradeToolVersion = QStringLiteral("1.0.1");
// The package name of this program in the release repository.
inline const QString dispatcherPackageName = QStringLiteral("dispatcher");

// The bus Windows services the tool installs.
inline const QString busServiceName = QStringLiteral("TamsoBUS");
inline const QString brokerServiceName = QStringLiteral("TamsoBROKER");

inline const QString postgres = QStringLiteral("postgres");
inline const QString mosquitto = QStringLiteral("mosquitto");
inline const QString tamsoCore = QStringLiteral("tamso-core");

// Status words of "--status", trimmed and lower-cased; "unknown" is ours, for
// a status that cannot be read.
inline const QString running = QStringLiteral("running");
inline const QString stopped = QStringLiteral("stopped");
inline const QString initialized = QStringLiteral("initialized");
inline const QString uninitialized = QStringLiteral("uninitialized");
inline const QString unknownStatus = QStringLiteral("unknown");

// Ports used when neither the stored configuration nor public.toml give one.
constexpr int defaultDatabasePort = 5550;
constexpr int defaultBrokerPort = 2220;
constexpr int defaultCorePort = 12345;

// The core service version every re-initialisation installs.
inline const QString coreServiceVersion = QLatin1String(ApiService::kTamsoCoreVersion);

} // namespace Stack
