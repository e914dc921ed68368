#pragma once

#include "common/DetachedLauncher.h"
#include "common/ProgramExit.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace test_support {

// Records every detached start instead of making it, or makes it too.
class RecordingLauncher : public DetachedLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
    };

    QList<Start> starts;
    // What a start answers when it is only recorded.
    bool answer = true;
    // Really start the program as well (then its own answer counts).
    bool alsoStart = false;

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        starts.append({program, arguments});
        return alsoStart ? QProcess::startDetached(program, arguments) : answer;
    }
};

// Records the exit codes asked for instead of ending the test.
class RecordingProgramExit : public ProgramExit
{
public:
    QList<int> codes;
    void exit(int code) override { codes.append(code); }
};

} // namespace test_support
