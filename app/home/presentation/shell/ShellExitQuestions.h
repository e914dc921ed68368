#pragma once

#include "home/logic/shell/ExitQuestion.h"

#include <QPointer>
#include <QWidget>

// The root shell's answer to "Exit" while long work runs: a message dialog
// over the window that names what runs; "No" (the default) keeps the program.
class ShellExitQuestions final : public ExitQuestions
{
public:
    explicit ShellExitQuestions(QWidget *shell);

    QCoro::Task<bool> confirmExitWhileWorking(QString text) override;

private:
    QPointer<QWidget> m_shell;
};
