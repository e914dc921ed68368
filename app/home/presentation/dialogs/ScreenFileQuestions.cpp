/*
 * Adapts a FileChooser to one screen: each file question is shown over that screen's widget, and
 * the questions count as still asked only while that screen is shown. The screen is held by a
 * QPointer, so a destroyed screen gives a null context rather than a dangling one.
 */
#include "home/presentation/dialogs/ScreenFileQuestions.h"

#include "home/presentation/dialogs/FileChooser.h"
#include "home/presentation/widgets/StillShown.h"

ScreenFileQuestions::ScreenFileQuestions(QWidget *screen, FileChooser *chooser)
    : m_screen(screen)
    , m_chooser(chooser)
{}

QCoro::Task<std::optional<QString>> ScreenFileQuestions::chooseFileToSave(QString title, QString suggestedName,
                                                                          QString filter)
{
    return m_chooser->chooseFileToSave(m_screen.data(), std::move(title), std::move(suggestedName), std::move(filter));
}

QCoro::Task<std::optional<QString>> ScreenFileQuestions::chooseFileToOpen(QString title, QString filter)
{
    // An empty start folder is passed, since the open question carries none.
    const QString noStartFolder;
    return m_chooser->chooseFileToOpen(m_screen.data(), std::move(title), noStartFolder, std::move(filter));
}

bool ScreenFileQuestions::isStillAsking() const
{
    return isStillShown(m_screen);
}
