#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace test_support {

// Sets environment variables for the life of the object, then restores them.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment();

    void set(const char *name, const QString &value);
    void unset(const char *name);

private:
    void remember(const char *name);

    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace test_support
