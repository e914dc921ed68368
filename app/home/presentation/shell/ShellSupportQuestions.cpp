/*
 * Answers the support bundle's questions for the root shell. The contents are listed in a message
 * dialog that resolves true only on "Save…". File choices and the still-asking state are handed to
 * a ScreenFileQuestions built over the same shell and chooser.
 */
#include "home/presentation/shell/ShellSupportQuestions.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/dialogs/MessageDialog.h"

namespace {

enum Answer { Cancel = 0, Save = 1 };

} // namespace

ShellSupportQuestions::ShellSupportQuestions(QWidget *shell, FileChooser *chooser)
    : m_shell(shell)
    , m_files(shell, chooser)
{}

QCoro::Task<bool> ShellSupportQuestions::confirmContents(QStringList contents, QStringList tooShortToSearch)
{
    // Each entry becomes a bulleted line. For example, contents {"logs", "settings"} give "The
    // bundle holds:", then "• logs" and "• settings", then the note on hidden values. An empty
    // list goes straight from the heading to that note.
    QString text = QStringLiteral("The bundle holds:\n");
    for (const QString &line : contents)
        text += QStringLiteral("• ") + line + QLatin1Char('\n');
    text += QStringLiteral("\nPasswords, tokens and keys are replaced by <hidden>.");
    // The extra sentence appears only when some values were too short to search for. They are
    // joined with commas, so {"pin", "id"} ends the text with "pin, id.".
    if (!tooShortToSearch.isEmpty()) {
        text += QStringLiteral("\nToo short to be looked for in the logs, so hidden only where their name stands "
                               "beside them: ") +
                tooShortToSearch.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    MessageDialogOptions options;
    options.objectName = QLatin1String(ObjectNames::supportBundleDialog);
    options.title = QStringLiteral("Support bundle");
    options.text = text;
    // Here "Save…" carries the default flag, unlike the exit question, where "No" does.
    options.buttons = {DialogButton{QStringLiteral("Cancel"), Cancel, QString(), false},
                       DialogButton{QStringLiteral("Save…"), Save, QStringLiteral("primary"), true}};
    QCoro::Task<int> asking = showMessageDialog(m_shell.data(), std::move(options));
    const int answer = co_await std::move(asking);
    // Every answer other than Save counts as Cancel.
    co_return answer == Save;
}

QCoro::Task<std::optional<QString>> ShellSupportQuestions::chooseFileToSave(QString title, QString suggestedName,
                                                                            QString filter)
{
    // Returns m_files' task directly instead of awaiting it, so this method is a plain function
    // and not a coroutine; the same holds for chooseFileToOpen.
    return m_files.chooseFileToSave(std::move(title), std::move(suggestedName), std::move(filter));
}

QCoro::Task<std::optional<QString>> ShellSupportQuestions::chooseFileToOpen(QString title, QString filter)
{
    return m_files.chooseFileToOpen(std::move(title), std::move(filter));
}

bool ShellSupportQuestions::isStillAsking() const
{
    return m_files.isStillAsking();
}
