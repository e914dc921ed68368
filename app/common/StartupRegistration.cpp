/*
 * Registers the running executable to start at logon through the RunAtLogon and ProcessInfo
 * platform services, and logs each outcome. The platform queries are wrapped so that a null
 * service or a thrown std::exception reads as false. registerAtLogon is the full sequence: check
 * administrator rights, skip when a registration already exists, otherwise call enableStartup and
 * log whether it worked.
 */
#include "common/StartupRegistration.h"

#include "common/AppLogger.h"
#include "platform/PlatformServices.h"

#include <QString>

#include <stdexcept>

namespace {

// Fixed log lines used by enableStartup and registerAtLogon.
const QString kNeedsAdministrator = QStringLiteral("Ứng dụng cần quyền Administrator để thêm vào startup");
const QString kRunningAsAdministrator = QStringLiteral("Ứng dụng đang chạy với quyền Administrator");
const QString kAlreadyRegistered = QStringLiteral("Ứng dụng đã có trong startup");
const QString kRegistered = QStringLiteral("Đã thêm ứng dụng vào startup thành công");
const QString kNotRegistered = QStringLiteral("Không thể thêm ứng dụng vào startup");

} // namespace

StartupRegistration::StartupRegistration(platform::RunAtLogon *runAtLogon, platform::ProcessInfo *processInfo,
                                         AppLogger &logger)
    : m_runAtLogon(runAtLogon)
    , m_processInfo(processInfo)
    , m_logger(&logger)
{}

bool StartupRegistration::isRunningAsAdmin() const
{
    try {
        // A null service counts as no rights, the same as a query that throws.
        return m_runAtLogon && m_runAtLogon->isRunningAsAdmin();
    } catch (const std::exception &) {
        return false;
    }
}

bool StartupRegistration::isAppInStartup() const
{
    try {
        return m_runAtLogon && m_runAtLogon->isRegistered();
    } catch (const std::exception &) {
        return false;
    }
}

QCoro::Task<bool> StartupRegistration::enableStartup() const
{
    AppLogger *logger = m_logger; // program-wide
    // The rights check runs here as well, so called from registerAtLogon it runs a second time.
    if (!isRunningAsAdmin()) {
        co_await logger->log(kNeedsAdministrator);
        co_return false;
    }
    QString line;
    bool registered = false;
    try {
        if (!m_runAtLogon || !m_processInfo)
            throw std::runtime_error("The platform services are not installed");
        const std::string path = m_processInfo->executablePath();
        m_runAtLogon->registerExecutable(path);
        line = QStringLiteral("App added to startup: ") + QString::fromStdString(path);
        registered = true;
    } catch (const std::exception &error) {
        // The exception's what() text is read as UTF-8.
        line = QStringLiteral("Error adding app to startup: ") + QString::fromUtf8(error.what());
    }
    co_await logger->log(line);
    co_return registered;
}

QCoro::Task<> StartupRegistration::registerAtLogon() const
{
    // A copy, so nothing of the caller's object is needed after a suspension.
    const StartupRegistration self = *this;
    if (!self.isRunningAsAdmin()) {
        co_await self.m_logger->log(kNeedsAdministrator);
        co_return;
    }
    co_await self.m_logger->log(kRunningAsAdministrator);
    if (self.isAppInStartup()) {
        co_await self.m_logger->log(kAlreadyRegistered);
        co_return;
    }
    // enableStartup logs its own detail line before this summary line.
    const bool added = co_await self.enableStartup();
    const QString outcome = added ? kRegistered : kNotRegistered;
    co_await self.m_logger->log(outcome);
}
