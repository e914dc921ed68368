/*
 * Carries the installation wizard's folder step. choose() only rewrites the in-memory CLI and core
 * records. complete() checks the typed folder, claims the service-change pass, asks whether the
 * folder held an earlier install, points the records at it and saves its marker, stores both
 * records, then has the bus CLI make the tool ready. A refusal comes back as text to show; nothing
 * comes back when the flow object went or the operator left while storing.
 */
#include "home/logic/installation/InstallationFolderFlow.h"

#include "common/AppException.h"
#include "common/InstallationPathStorage.h"
#include "common/SecureStorage.h"
#include "common/models/AppInfor.h"
#include "home/logic/bus_cli/BusCliCubit.h"
#include "home/logic/installation/InstallationFolder.h"
#include "platform/PlatformServices.h"

#include <QPointer>

namespace {

const QString kEmptyPathMessage = QStringLiteral("Đường dẫn cài đặt không được để trống");

// Prefers the storage error's own message; a failure without one, or with an empty one, falls back
// to the generic text.
QString failureMessage(const ResState<QVariantMap> &result)
{
    if (result.error() && !result.error()->message.isEmpty())
        return result.error()->message;
    return QStringLiteral("The installation records could not be stored");
}

// Stores the CLI record, then the core record; yields the failure's text, or
// nothing when both were stored. The store is program-wide.
QCoro::Task<std::optional<QString>> storeRecords(SecureStorage *storage, TamsoCliModel cli, TamsoCoreModel core)
{
    // Without a storage there is nothing to store, which counts as success.
    if (!storage)
        co_return std::nullopt;
    const ResState<QVariantMap> cliStored = co_await storage->saveTamsoCli(cli);
    // The core record is not tried once the CLI record failed, so the core record is only ever
    // stored after the CLI record was.
    if (cliStored.isFailed())
        co_return failureMessage(cliStored);
    const ResState<QVariantMap> coreStored = co_await storage->saveTamsoCore(core);
    if (coreStored.isFailed())
        co_return failureMessage(coreStored);
    co_return std::nullopt;
}

} // namespace

InstallationFolderFlow::InstallationFolderFlow(AppBindings bindings, BusCliCubit *busCli, PathStyle style,
                                               std::function<bool()> stillWanted, ClaimServiceChange claimServiceChange,
                                               QObject *parent)
    : QObject(parent)
    , m_bindings(std::move(bindings))
    , m_busCli(busCli)
    , m_style(style)
    , m_stillWanted(std::move(stillWanted))
    , m_claimServiceChange(std::move(claimServiceChange))
{}

QString InstallationFolderFlow::recordedFolder() const
{
    const AppInfor *appInfor = m_bindings.appInfor;
    return appInfor && appInfor->cliInfor ? appInfor->cliInfor->installationDir : QString();
}

void InstallationFolderFlow::choose(const QString &folder)
{
    if (m_bindings.appInfor)
        applyInstallationFolder(*m_bindings.appInfor, installationFolderFor(folder, m_style));
}

QCoro::Task<std::optional<InstallationFolderOutcome>> InstallationFolderFlow::complete(QString typed)
{
    using Kind = InstallationFolderOutcome::Kind;
    if (typed.trimmed().isEmpty())
        co_return InstallationFolderOutcome{Kind::Refused, kEmptyPathMessage};
    AppInfor *appInfor = m_bindings.appInfor;
    if (!appInfor || !appInfor->cliInfor)
        co_return InstallationFolderOutcome{Kind::Refused, QStringLiteral("CLI record not found")};
    if (!appInfor->coreInfor)
        co_return InstallationFolderOutcome{Kind::Refused, QStringLiteral("Core record not found")};

    // Claimed before anything is stored: a refused press leaves the folder
    // as unknown as it was.
    std::optional<ServiceChangeGuard::Pass> pass = m_claimServiceChange();
    if (!pass)
        co_return InstallationFolderOutcome{Kind::Busy, {}};

    // The coroutine may outlive this object across the awaits below, so the members needed later
    // are copied into locals, and `self` tells whether the object still exists.
    const QPointer<InstallationFolderFlow> self(this);
    const std::function<bool()> stillWanted = m_stillWanted;
    BusCliCubit *const busCli = m_busCli;
    const PathStyle style = m_style;
    // The records and the marker get the normalized form of the text, not the text as typed.
    const QString folder = InstallationPathStorage::normalize(typed, style);
    bool knownInstall = false;
    std::optional<QString> failure;
    try {
        // Asked before the marker is written, which would make every folder known.
        if (!m_bindings.platform)
            throw TextFailure(QStringLiteral("Platform services are not installed"));
        const platform::PlatformServices &platform = *m_bindings.platform; // program-wide
        knownInstall = InstallationPathStorage::isKnownInstall(platform, folder, style);
        applyInstallationFolder(*appInfor, installationFolderFor(folder, style));
        InstallationPathStorage::save(platform, folder, style);
    } catch (const std::exception &error) {
        // A throw here skips the storing; if the save threw, the in-memory records already name
        // the new folder.
        failure = exceptionText(error);
    }
    if (!failure) {
        QCoro::Task<std::optional<QString>> storing =
            storeRecords(m_bindings.secureStorage, *appInfor->cliInfor, *appInfor->coreInfor);
        failure = co_await std::move(storing);
    }
    // Checked after storing, not before: the records are stored even if the operator left, but no
    // outcome is reported then.
    if (!self || !stillWanted())
        co_return std::nullopt;
    if (failure)
        co_return InstallationFolderOutcome{Kind::Refused, *failure};
    if (busCli)
        co_await busCli->ensureCliDownloadedOnly(knownInstall);
    co_return InstallationFolderOutcome{Kind::Prepared, {}};
}
