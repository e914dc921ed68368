#pragma once

#include <QString>
#include <QStringList>

// Starts a program that runs on its own: not waited for, not through the
// shared runner, surviving the end of this program. The tool's self-updates
// go through it so tests can record exactly what would be started.
class DetachedLauncher
{
public:
    virtual ~DetachedLauncher() = default;
    // `arguments` reach the program one element each, without a command
    // interpreter. False when the program could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
};

// The real one: QProcess::startDetached.
class ProcessDetachedLauncher : public DetachedLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
};
