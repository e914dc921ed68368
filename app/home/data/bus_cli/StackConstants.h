#pragma once

#include "home/data/services/ApiService.h"

#include <QString>

// Names of the tool and its services, status words and fallback ports, as the
// tool knows them.
namespace Stack {

// The tool's file name inside `basedCmd`.
inline const QString toolFileName = QStringLiteral("tamso_cli.exe");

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
