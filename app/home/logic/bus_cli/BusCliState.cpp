/*
 * Gives each bus CLI state a readable text in the form Name(field: value), with no fields shown
 * for states that have none.
 */
#include "home/logic/bus_cli/BusCliState.h"

QString BusCliInitial::toString() const
{
    return QStringLiteral("BusCliInitial()");
}

QString InstallingBusCli::toString() const
{
    // For example, a state without a percentage reads "InstallingBusCli(message: Extracting
    // Packages...)". With 40 it reads "InstallingBusCli(message: Downloading Packages...,
    // progress: 40)".
    if (!progress)
        return QStringLiteral("InstallingBusCli(message: %1)").arg(message);
    return QStringLiteral("InstallingBusCli(message: %1, progress: %2)").arg(message, QString::number(*progress));
}

QString CliPackageReady::toString() const
{
    return QStringLiteral("CliPackageReady()");
}

QString DirectoryExistNotEmpty::toString() const
{
    return QStringLiteral("DirectoryExistNotEmpty()");
}

QString EnablingCli::toString() const
{
    return QStringLiteral("EnablingCli()");
}

QString EnableCliDone::toString() const
{
    return QStringLiteral("EnableCliDone()");
}

QString DisablingCli::toString() const
{
    return QStringLiteral("DisablingCli()");
}

QString DisableCliDone::toString() const
{
    return QStringLiteral("DisableCliDone()");
}

QString BusCliError::toString() const
{
    return QStringLiteral("BusCliError(message: %1)").arg(message);
}

QString UninstallCliDone::toString() const
{
    return QStringLiteral("UninstallCliDone()");
}
