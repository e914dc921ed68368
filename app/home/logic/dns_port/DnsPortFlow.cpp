/*
 * Runs the DNS entry screen's two steps. loadSaved reads the stored configuration into the fields
 * and remembers what was applied. proceed validates the texts, skips an entry already held, claims
 * the service-change pass, stores and writes the entry, and offers to stop a running core service.
 * After each await it returns nothing once the flow is destroyed or the screen has gone. m_current
 * and m_applied carry state from the load into each proceed.
 */
#include "home/logic/dns_port/DnsPortFlow.h"

#include "common/AppException.h"
#include "common/AppLog.h"
#include "common/Console.h"
#include "common/PortNumber.h"
#include "common/SecureStorage.h"
#include "common/models/AppInfor.h"
#include "common/models/ToolFolderOf.h"
#include "home/data/bus_cli/BusCliRepo.h"
#include "home/data/bus_cli/StackConstants.h"
#include "home/logic/dns_port/DnsPortInput.h"
#include "home/logic/dns_port/DnsPortQuestions.h"

#include <QPointer>

namespace {

// Stores `config`; fails with the store's text.
QCoro::Task<> storeConfiguration(SecureStorage *storage, DnsPortConfigModel config)
{
    // Without a store nothing is kept, yet the flow goes on as if it had been stored.
    if (!storage)
        co_return;
    const ResState<QVariantMap> saved = co_await storage->saveDnsPortConfig(config);
    if (saved.isFailed())
        throw TextFailure(saved.error() ? saved.error()->message : QStringLiteral("not saved"));
}

} // namespace

DnsPortFlow::DnsPortFlow(AppBindings bindings, DnsPortQuestions *questions, ClaimServiceChange claimServiceChange,
                         QObject *parent)
    : QObject(parent)
    , m_bindings(std::move(bindings))
    , m_questions(questions)
    , m_claimServiceChange(std::move(claimServiceChange))
{}

bool DnsPortFlow::isStillWanted() const
{
    return m_questions->isStillAsking();
}

void DnsPortFlow::log(const QString &line) const
{
    if (m_bindings.appLog)
        m_bindings.appLog->append(line);
}

QString DnsPortFlow::basedCmd() const
{
    return toolFolderOf(m_bindings.appInfor);
}

QCoro::Task<std::optional<DnsPortEntry>> DnsPortFlow::loadSaved()
{
    const QPointer<DnsPortFlow> self(this);
    SecureStorage *storage = m_bindings.secureStorage;
    log(QStringLiteral("Loading saved configurations...\n"));
    std::optional<QString> failure;
    try {
        // Starts as failed, so a missing store reads as nothing stored rather than as an
        // exception.
        ResState<DnsPortConfigModel> loaded = ResFailed<DnsPortConfigModel>();
        if (storage)
            loaded = co_await storage->loadDnsPortConfig();
        if (!self || !self->isStillWanted())
            co_return std::nullopt;
        if (!loaded.isSuccess() || !loaded.data()) {
            log(QStringLiteral("No saved DNS/Port configuration found\n"));
            co_return std::nullopt;
        }
        m_current = *loaded.data();
        DnsPortEntry entry;
        entry.address = DnsPortInput::shownAddress(*m_current).value_or(QString());
        if (m_current->uplink)
            entry.port = QString::number(*m_current->uplink);
        const std::optional<QString> applied = DnsPortInput::appliedAddress(*m_current);
        // Only a record with a consistent applied address and an uplink port counts as written;
        // otherwise m_applied stays empty and the next proceed always writes.
        if (applied && m_current->uplink)
            m_applied = AppliedEntry{*applied, *m_current->uplink};
        log(QStringLiteral("App Port configuration loaded successfully\n"));
        co_return entry;
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Reached only after an exception, which is logged only while the screen is still open.
    if (!self || !self->isStillWanted())
        co_return std::nullopt;
    Console::writeLine(QStringLiteral("Failed to load configurations: ") + *failure);
    log(QStringLiteral("Failed to load configurations: %1\n").arg(*failure));
    co_return std::nullopt;
}

QCoro::Task<std::optional<DnsPortProceedOutcome>> DnsPortFlow::proceed(QString dnsText, QString portText)
{
    using Kind = DnsPortProceedOutcome::Kind;
    dnsText = dnsText.trimmed();
    portText = portText.trimmed();
    if (const std::optional<QString> problem = DnsPortInput::problem(dnsText, portText))
        co_return DnsPortProceedOutcome{Kind::Invalid, *problem};
    // problem has already accepted the text as a port number, so the 0 fallback is not expected
    // here.
    const int port = static_cast<int>(parseWholeNumber(portText).value_or(0));
    const BusCliRepo repo(m_bindings);
    const QString basedCmd = this->basedCmd();
    if (m_applied && m_applied->address == dnsText && m_applied->port == port) {
        // The store is not enough: the core service's configuration may have
        // been replaced behind it (a new installation folder, an update).
        const std::optional<CoreExternalEntry> held = repo.readCoreExternalEntry(basedCmd);
        if (held && held->holds(dnsText, port)) {
            log(QStringLiteral("DNS/Port configuration unchanged\n"));
            co_return DnsPortProceedOutcome{Kind::Unchanged, {}};
        }
    }
    // The pass lives in this coroutine frame, so it is released however proceed returns, including
    // an early return when the screen has gone.
    std::optional<ServiceChangeGuard::Pass> pass = m_claimServiceChange();
    if (!pass)
        co_return DnsPortProceedOutcome{Kind::Busy, {}};
    // Until the new entry is written in full, what the core service holds is unknown.
    m_applied.reset();

    const QPointer<DnsPortFlow> self(this);
    DnsPortQuestions *const questions = m_questions;
    SecureStorage *storage = m_bindings.secureStorage;
    // Captures self by reference; it is checked after each await because the screen may close at
    // any step.
    const auto stillWanted = [&self] { return self && self->isStillWanted(); };
    std::optional<QString> failure;
    try {
        // Stored first without the address, which is added once the core
        // service holds it: a write that fails half-way is written again on
        // the next "Tiếp tục", even after a restart.
        const DnsPortConfigModel next{DnsPortInput::hostOf(dnsText), port,
                                      m_current ? m_current->downlink : std::nullopt};
        m_current = next;
        co_await storeConfiguration(storage, next);
        if (!stillWanted())
            co_return std::nullopt;
        // The core service gets the whole address as typed.
        co_await repo.applyTamsoCoreDnsAndMaskPort(basedCmd, port, dnsText);
        if (!stillWanted())
            co_return std::nullopt;
        DnsPortConfigModel applied = next;
        applied.dnsUrl = dnsText;
        m_current = applied;
        co_await storeConfiguration(storage, applied);
        if (!stillWanted())
            co_return std::nullopt;
        const QString coreStatus = co_await repo.checkServiceStatus(Stack::tamsoCore, basedCmd);
        if (!stillWanted())
            co_return std::nullopt;
        // Only a running core service leads to the question; any other status ends the flow as
        // Applied.
        if (coreStatus == Stack::running) {
            const bool stop = co_await questions->askToStopCore();
            if (!stillWanted())
                co_return std::nullopt;
            if (stop) {
                co_await repo.stopTamsoCore(basedCmd);
                if (!stillWanted())
                    co_return std::nullopt;
            }
        }
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (!stillWanted())
        co_return std::nullopt;
    // A failure leaves whatever was already stored, and m_applied stays empty, so the next proceed
    // writes again.
    if (failure)
        co_return DnsPortProceedOutcome{Kind::Failed, QStringLiteral("Đã xảy ra lỗi không mong muốn: ") + *failure};
    co_return DnsPortProceedOutcome{Kind::Applied, {}};
}
