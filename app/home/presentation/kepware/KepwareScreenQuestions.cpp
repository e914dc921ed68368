/*
 * Kepware screen answers to file questions. Import previews follow the app setting. Plan and undo
 * confirmations open Kepware dialogs while the screen is still asking, and otherwise fall back to
 * the base FileQuestions answers.
 */
#include "home/presentation/kepware/KepwareScreenQuestions.h"

#include "common/AppSettings.h"
#include "home/presentation/kepware/KepwareDeviceDialogs.h"

KepwareScreenQuestions::KepwareScreenQuestions(QWidget *screen, FileChooser *chooser, const AppSettings *settings)
    : ScreenFileQuestions(screen, chooser)
    , m_settings(settings)
{}

bool KepwareScreenQuestions::previewsImports() const
{
    // With no settings object, previews stay on.
    return !m_settings || m_settings->previewSpreadsheetImport();
}

QCoro::Task<bool> KepwareScreenQuestions::confirmImportPlan(DeviceImportPlan plan)
{
    if (!isStillAsking())
        return FileQuestions::confirmImportPlan(std::move(plan));
    return confirmKepwareImportPlan(screen(), std::move(plan));
}

QCoro::Task<bool> KepwareScreenQuestions::confirmImportUndo(ImportUndoQuestion question)
{
    if (!isStillAsking())
        return FileQuestions::confirmImportUndo(std::move(question));
    return confirmKepwareImportUndo(screen(), std::move(question));
}
