/*
 * On Linux, lowers root's override capabilities from the calling thread's effective set through
 * raw capget and capset calls, and restores the saved set on destruction. PermissionsTaken sets a
 * path's mode to 0 and restores the mode read by stat. Elsewhere both do nothing, and the enforcer
 * reports a problem so the test can skip.
 */
#include "support/FilePermissionsEnforced.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace test_support {

#ifdef __linux__

namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

struct Capabilities
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0}; // pid 0: this thread
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool readCapabilities(Capabilities &capabilities)
{
    return syscall(SYS_capget, &capabilities.header, capabilities.data) == 0;
}

bool writeCapabilities(Capabilities &capabilities)
{
    return syscall(SYS_capset, &capabilities.header, capabilities.data) == 0;
}

QString systemError(const char *call)
{
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(call), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

FilePermissionsEnforced::FilePermissionsEnforced()
{
    Capabilities capabilities;
    if (!readCapabilities(capabilities)) {
        m_problem = systemError("capget");
        return;
    }
    // Only the first 32-bit word is read and written; the three capabilities all have numbers
    // below 32.
    m_savedEffective = capabilities.data[0].effective;
    // A thread holding none of them already obeys permissions, so nothing is lowered and nothing
    // needs restoring.
    if ((m_savedEffective & kOverrides) == 0)
        return;
    capabilities.data[0].effective &= ~kOverrides;
    if (!writeCapabilities(capabilities)) {
        m_problem = systemError("capset");
        return;
    }
    // Set only after capset succeeds, so the destructor restores only what was changed.
    m_lowered = true;
}

FilePermissionsEnforced::~FilePermissionsEnforced()
{
    if (!m_lowered)
        return;
    Capabilities capabilities;
    if (readCapabilities(capabilities)) {
        capabilities.data[0].effective = m_savedEffective;
        writeCapabilities(capabilities);
    }
}

PermissionsTaken::PermissionsTaken(QString path)
    : m_path(std::move(path))
{
    struct stat status{};
    const QByteArray name = QFile::encodeName(m_path);
    if (::stat(name.constData(), &status) == 0)
        m_savedMode = static_cast<int>(status.st_mode & 07777);
    ::chmod(name.constData(), 0);
}

PermissionsTaken::~PermissionsTaken()
{
    ::chmod(QFile::encodeName(m_path).constData(), static_cast<mode_t>(m_savedMode));
}

#else

FilePermissionsEnforced::FilePermissionsEnforced()
    : m_problem(QStringLiteral("permissions cannot be enforced on this system"))
{}

FilePermissionsEnforced::~FilePermissionsEnforced() = default;

PermissionsTaken::PermissionsTaken(QString path)
    : m_path(std::move(path))
{}

PermissionsTaken::~PermissionsTaken() = default;

#endif

} // namespace test_support
