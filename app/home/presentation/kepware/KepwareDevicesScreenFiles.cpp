// The file operations of the Kepware devices screen: the project export, the
// port sync, the spreadsheet template and the spreadsheet import. The screen
// starts them and shows how they go; KepwareFileFlows does the work.
#include "home/presentation/kepware/KepwareDevicesScreen.h"

#include "home/logic/kepware/KepwareFileFlows.h"
#include "home/presentation/kepware/KepwareWorkOverlay.h"
#include "home/presentation/widgets/NoticeBar.h"
#include "home/presentation/widgets/StillShown.h"

#include <QPointer>

// Each file action hands its task from m_files to finishFileWork; the export, the sync and the
// import work from m_devices, the last loaded list.
QCoro::Task<> KepwareDevicesScreen::exportProject()
{
    return finishFileWork(m_files->exportProject(m_devices));
}

QCoro::Task<> KepwareDevicesScreen::syncPorts()
{
    return finishFileWork(m_files->syncPorts(m_devices));
}

QCoro::Task<> KepwareDevicesScreen::downloadTemplate()
{
    return finishFileWork(m_files->downloadTemplate());
}

QCoro::Task<> KepwareDevicesScreen::importSpreadsheet()
{
    return finishFileWork(m_files->importSpreadsheet(m_devices));
}

QCoro::Task<> KepwareDevicesScreen::undoLastImport()
{
    return finishFileWork(m_files->undoLastImport());
}

bool KepwareDevicesScreen::isImporting() const
{
    // Also what react checks, so per-row notices stay silent while an import runs.
    return m_files->isImportingRows();
}

void KepwareDevicesScreen::renderFileWork(const KepwareFileWorkState &state)
{
    // Any state other than working hides the overlay, so the end of a file operation, whatever its
    // outcome, removes the card.
    if (const auto *working = std::get_if<KepwareFilesWorking>(&state))
        m_work->showWork(working->title);
    else
        m_work->hideWork();
}

QCoro::Task<> KepwareDevicesScreen::finishFileWork(QCoro::Task<std::optional<KepwareFileOutcome>> work)
{
    const QPointer<KepwareDevicesScreen> self(this);
    // An empty outcome shows nothing; a filled one is shown only if the screen still exists once
    // the work returns.
    const std::optional<KepwareFileOutcome> outcome = co_await std::move(work);
    if (outcome && isStillShown(self))
        self->showFileOutcome(*outcome);
}

void KepwareDevicesScreen::showFileOutcome(const KepwareFileOutcome &outcome)
{
    // The reload is requested before the notice is shown, whatever kind the outcome is.
    if (outcome.devicesChanged)
        loadDevices();
    switch (outcome.kind) {
    case KepwareFileOutcome::Kind::Success:
        m_context.showSuccess(outcome.text);
        break;
    case KepwareFileOutcome::Kind::Warning:
        // Only a warning can stay until the operator dismisses it; success and failure notices use
        // the default duration.
        if (outcome.staysUntilDismissed)
            m_context.showWarning(outcome.text, NoticeBar::kUntilDismissed);
        else
            m_context.showWarning(outcome.text);
        break;
    case KepwareFileOutcome::Kind::Failure:
        m_context.showFailure(outcome.text);
        break;
    }
}
