#pragma once

#include "home/logic/shell/RunningWork.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What "Exit" asks the operator while long work runs, answered by the shell.
class ExitQuestions
{
public:
    virtual ~ExitQuestions() = default;
    // True when the operator confirms ending the program although what
    // `text` names still runs; false keeps the program running.
    virtual QCoro::Task<bool> confirmExitWhileWorking(QString text) = 0;
};

// One running work as the question names it, e.g.
// "Spreadsheet import: 485 of 600 row(s) sent".
QString runningWorkText(const RunningWorkProgress &progress);
// The question's text for what runs; nothing when nothing runs.
std::optional<QString> exitWhileWorkingText(const QList<RunningWorkProgress> &running);

// Whether the program may end now: yes at once when nothing runs; otherwise
// the operator is asked, naming what runs and how far it got, and on yes
// what can stop cleanly is stopped first (at most `stopLimit`).
// `work` is program-wide; `questions` must outlive the question.
QCoro::Task<bool> confirmProgramExit(RunningWork *work, ExitQuestions *questions, std::chrono::milliseconds stopLimit);
