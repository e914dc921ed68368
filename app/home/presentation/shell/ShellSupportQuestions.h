#pragma once

#include "home/logic/support/SupportBundleQuestions.h"
#include "home/presentation/dialogs/ScreenFileQuestions.h"

// The root shell's answers to the support bundle's questions: the list of
// contents in a message dialog, the file chooser over the window.
class ShellSupportQuestions final : public SupportBundleQuestions
{
public:
    ShellSupportQuestions(QWidget *shell, FileChooser *chooser);

    QCoro::Task<bool> confirmContents(QStringList contents, QStringList tooShortToSearch) override;
    QCoro::Task<std::optional<QString>> chooseFileToSave(QString title, QString suggestedName,
                                                         QString filter) override;
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QString filter) override;
    bool isStillAsking() const override;

private:
    QPointer<QWidget> m_shell;
    ScreenFileQuestions m_files;
};
