#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

// What a flow asks the operator about files, answered by the screen that
// started it.
class FileQuestions
{
public:
    virtual ~FileQuestions() = default;

    // The file to write or to read; nothing when the operator cancels or the
    // chooser went away unanswered.
    virtual QCoro::Task<std::optional<QString>> chooseFileToSave(QString title, QString suggestedName,
                                                                 QString filter) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFileToOpen(QString title, QString filter) = 0;

    // False once the operator has left the screen that asked: the operation
    // then stops at its next step, with no notice.
    virtual bool isStillAsking() const = 0;
};
