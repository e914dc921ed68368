#pragma once

#include <QString>

#include <optional>

namespace test_support {

// While it lives, file permissions bind the calling thread even when the tests
// run as root: the capabilities that let root read, search and change any file
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) are lowered from the
// thread's effective set, and raised again on destruction. A process without
// them is left as it is. Linux only.
//
//   FilePermissionsEnforced enforced;
//   if (enforced.problem()) GTEST_SKIP() << enforced.problem()->toStdString();
class FilePermissionsEnforced
{
public:
    FilePermissionsEnforced();
    ~FilePermissionsEnforced();
    FilePermissionsEnforced(const FilePermissionsEnforced &) = delete;
    FilePermissionsEnforced &operator=(const FilePermissionsEnforced &) = delete;

    // Why permissions may still be overridden, or nothing.
    const std::optional<QString> &problem() const { return m_problem; }

private:
    std::optional<QString> m_problem;
    bool m_lowered = false;
    unsigned m_savedEffective = 0;
};

// Takes every permission from `path` for the object's life (so its owner,
// with FilePermissionsEnforced also root, can neither list nor change it),
// and gives back the ones it had.
class PermissionsTaken
{
public:
    explicit PermissionsTaken(QString path);
    ~PermissionsTaken();
    PermissionsTaken(const PermissionsTaken &) = delete;
    PermissionsTaken &operator=(const PermissionsTaken &) = delete;

private:
    QString m_path;
    int m_savedMode = 0;
};

} // namespace test_support
