#pragma once

#include <QString>

#include <optional>
#include <variant>

// The states of the installation flow and of the stack's start and stop, as
// BusCliCubit publishes them. Two values of a state without fields are equal.

struct BusCliInitial
{
    QString toString() const;
    friend bool operator==(const BusCliInitial &, const BusCliInitial &) = default;
};

// Work in progress; `progress` is a whole percentage while downloading.
struct InstallingBusCli
{
    static inline const QString downloadingMessage = QStringLiteral("Downloading Packages...");
    static inline const QString extractingMessage = QStringLiteral("Extracting Packages...");
    static inline const QString preparingMessage = QStringLiteral("Preparing Tamso BUS service...");
    static inline const QString initializingMessage = QStringLiteral("initializing...");

    QString message;
    std::optional<int> progress;

    QString toString() const;
    // An absent percentage counts as -1.
    friend bool operator==(const InstallingBusCli &a, const InstallingBusCli &b)
    {
        return a.message == b.message && a.progress.value_or(-1) == b.progress.value_or(-1);
    }
};

struct CliPackageReady
{
    QString toString() const;
    friend bool operator==(const CliPackageReady &, const CliPackageReady &) = default;
};

// The unpack folder of the package already exists and is not empty.
struct DirectoryExistNotEmpty
{
    QString toString() const;
    friend bool operator==(const DirectoryExistNotEmpty &, const DirectoryExistNotEmpty &) = default;
};

struct EnablingCli
{
    QString toString() const;
    friend bool operator==(const EnablingCli &, const EnablingCli &) = default;
};

struct EnableCliDone
{
    QString toString() const;
    friend bool operator==(const EnableCliDone &, const EnableCliDone &) = default;
};

struct DisablingCli
{
    QString toString() const;
    friend bool operator==(const DisablingCli &, const DisablingCli &) = default;
};

struct DisableCliDone
{
    QString toString() const;
    friend bool operator==(const DisableCliDone &, const DisableCliDone &) = default;
};

struct BusCliError
{
    QString message;
    QString toString() const;
    friend bool operator==(const BusCliError &, const BusCliError &) = default;
};

// Published by the uninstall of the application state holder.
struct UninstallCliDone
{
    QString toString() const;
    friend bool operator==(const UninstallCliDone &, const UninstallCliDone &) = default;
};

using BusCliState = std::variant<BusCliInitial, InstallingBusCli, CliPackageReady, DirectoryExistNotEmpty, EnablingCli,
                                 EnableCliDone, DisablingCli, DisableCliDone, BusCliError, UninstallCliDone>;
