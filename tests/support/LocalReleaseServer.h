#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace test_support {

// The testbed's release server, started as a real process on a free port of
// 127.0.0.1 for the life of the object. It serves the tool packages 0.5.5 and
// 1.0.1 (the simulator at their top level) and misbehaves for paths that
// begin with a mode: "not-found", "redirect", "truncated", "slow",
// "no-length", "hostile", "empty", "not-a-zip", "no-tool", "stall", "large" and
// "status-NNN" (any HTTP status). See testbed/README.md.
class LocalReleaseServer
{
public:
    LocalReleaseServer();
    ~LocalReleaseServer();
    LocalReleaseServer(const LocalReleaseServer &) = delete;
    LocalReleaseServer &operator=(const LocalReleaseServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:{port}", followed by "/{mode}" when a mode is given:
    // a release repository address whose packages come that way.
    QString baseUrl(const QString &mode = QString()) const;
    // "{baseUrl(mode)}/windows/tamso-bus-cli/tamso-bus-cli_{version}.zip".
    QString packageUrl(const QString &version, const QString &mode = QString()) const;
    // The paths requested so far, in order.
    QStringList requestedPaths() const;

    // Where the hostile package's absolute entry would land if it escaped.
    static QString absoluteEntryPath();

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

} // namespace test_support
