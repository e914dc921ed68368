#pragma once

#include "home/logic/kepware/KepwareExportWarnings.h"
#include "common/models/KepwareDevice.h"
#include "home/logic/kepware/KepwareFileOutcome.h"
#include "home/logic/kepware/KepwareFileWorkState.h"
#include "home/logic/tamso_core/TamsoCoreState.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class FileQuestions;
class KepwareFileFlows;
class KepwareGroupCard;
class KepwareWorkOverlay;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// "/kepware": the Kepware devices the core service knows, grouped by the part
// of their id before the dot, with adding, port changes and deletion through
// TamsoCoreCubit; and the files: a Kepware project export, a port sync of an
// existing project, the device spreadsheet template and the spreadsheet
// import. The DNS connection badge sits in the title bar.
//
// The screen keeps a copy of the last loaded list, the selected device and
// which groups are open; they end with the screen. Work still running when
// the screen goes (a call to the core service, an import) ends without a
// dialog, a notice or a reload.
class KepwareDevicesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit KepwareDevicesScreen(ScreenContext context, QWidget *parent = nullptr);
    ~KepwareDevicesScreen() override;

    // What the buttons do; each may be started on its own.
    void loadDevices();
    QCoro::Task<> addDevice();
    QCoro::Task<> editPort(KepwareDevice device);
    QCoro::Task<> deleteDevice(KepwareDevice device);
    QCoro::Task<> exportProject();
    QCoro::Task<> syncPorts();
    QCoro::Task<> downloadTemplate();
    QCoro::Task<> importSpreadsheet();
    QCoro::Task<> undoLastImport();

    const QList<KepwareDevice> &devices() const { return m_devices; }
    std::optional<QString> selectedDeviceId() const;
    // True while a spreadsheet import runs its rows.
    bool isImporting() const;
    KepwareWorkOverlay *workOverlay() const { return m_work; }

private:
    QWidget *buildTitleBar();
    QWidget *buildActions();
    QWidget *buildLoadingPage();
    QWidget *buildErrorPage();
    QWidget *buildEmptyPage();
    QWidget *buildListPage();

    void onStateChanged();
    // Shows what `state` calls for; it reacts to nothing.
    void render(const TamsoCoreState &state);
    void react(const TamsoCoreState &state);
    void showDeviceList();
    void select(const KepwareDevice &device);
    void setSelected(std::optional<KepwareDevice> device);

    // The work card while a file operation works; its notice once it ends.
    void renderFileWork(const KepwareFileWorkState &state);
    QCoro::Task<> finishFileWork(QCoro::Task<std::optional<KepwareFileOutcome>> work);
    void showFileOutcome(const KepwareFileOutcome &outcome);

    ScreenContext m_context;
    QList<KepwareDevice> m_devices;
    // Bumped when m_devices changes, so the cards are rebuilt only then.
    quint64 m_devicesGeneration = 0;
    quint64 m_shownGeneration = 0;
    std::optional<KepwareDevice> m_selected;
    QHash<QString, bool> m_groupExpanded;
    std::unique_ptr<FileQuestions> m_fileQuestions;
    KepwareFileFlows *m_files = nullptr;
    // Which devices the export would leave out, for the dialogs' warnings.
    KepwareExportWarnings m_exportWarnings;

    QWidget *m_actions = nullptr;
    QPushButton *m_undoImport = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorDetail = nullptr;
    QPushButton *m_signInAgain = nullptr;
    QWidget *m_emptyPage = nullptr;
    QScrollArea *m_listPage = nullptr;
    QList<KepwareGroupCard *> m_groupCards;
    KepwareWorkOverlay *m_work = nullptr;
};
