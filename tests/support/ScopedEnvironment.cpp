/*
 * Changes environment variables for the life of the object, remembering each variable's earlier
 * value and putting all of them back on destruction.
 */
#include "support/ScopedEnvironment.h"

namespace test_support {

ScopedEnvironment::~ScopedEnvironment()
{
    // Restored in reverse, so a variable set twice ends as it began.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

void ScopedEnvironment::remember(const char *name)
{
    // An unset variable stays empty here, so the destructor unsets it rather than setting it to an
    // empty value.
    std::optional<QByteArray> old;
    if (qEnvironmentVariableIsSet(name))
        old = qgetenv(name);
    m_saved.append({QByteArray(name), old});
}

void ScopedEnvironment::set(const char *name, const QString &value)
{
    remember(name);
    qputenv(name, value.toUtf8());
}

void ScopedEnvironment::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}

} // namespace test_support
