#pragma once

#include "home/presentation/dialogs/ScreenFileQuestions.h"

class AppSettings;

// The Kepware devices screen's answers: the file chooser, and the import's
// preview and undo dialogs. Imports are previewed unless the setting
// "previewSpreadsheetImport" turns it off.
class KepwareScreenQuestions final : public ScreenFileQuestions
{
public:
    KepwareScreenQuestions(QWidget *screen, FileChooser *chooser, const AppSettings *settings);

    bool previewsImports() const override;
    QCoro::Task<bool> confirmImportPlan(DeviceImportPlan plan) override;
    QCoro::Task<bool> confirmImportUndo(ImportUndoQuestion question) override;

private:
    const AppSettings *m_settings;
};
