#pragma once

#include "home/data/spreadsheet/DeviceImportPlan.h"
#include "home/data/spreadsheet/DeviceImportUndo.h"
#include "home/logic/kepware/ImportUndoQuestion.h"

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

    // Whether a spreadsheet import shows its plan and waits for the
    // operator's confirmation before it sends anything.
    virtual bool previewsImports() const { return false; }
    // True when the operator confirms the import of `plan`; false when they
    // cancel or the question went away unanswered.
    virtual QCoro::Task<bool> confirmImportPlan(DeviceImportPlan plan);
    // True when the operator confirms taking back what the question lists.
    virtual QCoro::Task<bool> confirmImportUndo(ImportUndoQuestion question);

    // False once the operator has left the screen that asked: the operation
    // then stops at its next step, with no notice.
    virtual bool isStillAsking() const = 0;
};
