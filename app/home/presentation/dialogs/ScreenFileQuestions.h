#pragma once

#include "home/logic/FileQuestions.h"

#include <QPointer>
#include <QWidget>

class FileChooser;

// A screen's answers to a flow's file questions: the file chooser over the
// screen, and "still asking" for as long as the screen is the one shown.
class ScreenFileQuestions : public FileQuestions
{
public:
    ScreenFileQuestions(QWidget *screen, FileChooser *chooser);

    QCoro::Task<std::optional<QString>> chooseFileToSave(QString title, QString suggestedName,
                                                         QString filter) override;
    QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QString filter) override;
    bool isStillAsking() const override;

protected:
    QWidget *screen() const { return m_screen.data(); }

private:
    QPointer<QWidget> m_screen;
    FileChooser *m_chooser;
};
