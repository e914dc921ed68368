/*
 * Asks through a message dialog over the shell's window whether to exit while work runs, and
 * resolves true only when "Yes" is chosen. The shell is held by a QPointer, so a shell that is
 * already destroyed answers no without showing anything.
 */
#include "home/presentation/shell/ShellExitQuestions.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/MessageDialog.h"

namespace {

enum Answer { No = 0, Yes = 1 };

} // namespace

ShellExitQuestions::ShellExitQuestions(QWidget *shell)
    : m_shell(shell)
{}

QCoro::Task<bool> ShellExitQuestions::confirmExitWhileWorking(QString text)
{
    if (!m_shell)
        co_return false;
    // The window may be hidden in the notification area: the question shows it.
    QWidget *window = m_shell->window();
    window->show();
    window->raise();
    window->activateWindow();
    MessageDialogOptions options;
    options.objectName = QLatin1String(ObjectNames::exitWhileWorkingDialog);
    options.title = QStringLiteral("Exit TamsoDozi?");
    options.text = text;
    options.buttons = {DialogButton{QStringLiteral("No"), No, QString(), true},
                       DialogButton{QStringLiteral("Yes"), Yes, QStringLiteral("failure"), false}};
    QCoro::Task<int> asking = showMessageDialog(m_shell.data(), std::move(options));
    const int answer = co_await std::move(asking);
    // Any answer other than Yes keeps the program running, including any other value the dialog
    // returns.
    co_return answer == Yes;
}
