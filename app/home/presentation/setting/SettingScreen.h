#pragma once

#include "home/logic/bus_cli/BusCliState.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

class InstallProgressOverlay;
class InstallationFolderFlow;
class QGraphicsOpacityEffect;
class QLineEdit;
class QPushButton;

// Route "/setting": the first step of the installation wizard. The operator
// chooses the installation folder and presses "Hoàn thành"; the screen stores
// the choice, has the installation flow make the tool ready there, shows its
// progress over itself and moves on in the wizard once the tool is ready.
class SettingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SettingScreen(ScreenContext context, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render(const BusCliState &state);
    void onBusCliStateChanged();
    QCoro::Task<> chooseFolder();
    QCoro::Task<> completeSelection();
    QCoro::Task<> continueWhenToolReady();
    QCoro::Task<> showNonEmptyFolderDialog();
    void showErrorDialog(const QString &message);

    ScreenContext m_context;
    QLineEdit *m_folderEdit = nullptr;
    QPushButton *m_folderButton = nullptr;
    QPushButton *m_completeButton = nullptr;
    QGraphicsOpacityEffect *m_completeFade = nullptr;
    InstallProgressOverlay *m_progress = nullptr;
    InstallationFolderFlow *m_folderFlow = nullptr;
    // A press is being handled (stores, then the installation flow), or the
    // ready tool's next step is being looked up: further presses would start
    // a second flow beside the running one.
    bool m_completing = false;
    bool m_checkingNextStep = false;
};
