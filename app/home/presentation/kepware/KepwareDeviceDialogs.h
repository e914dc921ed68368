#pragma once

#include "common/models/KepwareDevice.h"
#include "home/logic/FileQuestions.h" // the import's plan and undo record
#include "home/logic/kepware/KepwareDeviceForm.h"
#include "home/logic/kepware/KepwareExportWarnings.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

class QWidget;

// "Add New Device": yields the device once the texts are valid, nothing when
// cancelled. A problem is shown as a red notice and the dialog stays open.
// While the typed id is one an exported project would leave out
// (`exportProblem`), the dialog says so under the fields.
QCoro::Task<std::optional<NewKepwareDevice>> askForNewKepwareDevice(QWidget *context, ScreenContext screen,
                                                                    KepwareExportProblem exportProblem);

// "Edit device port" for `device`: yields the new port, nothing when
// cancelled. Says so when an exported project leaves the device out.
QCoro::Task<std::optional<int>> askForKepwareDevicePort(QWidget *context, ScreenContext screen, KepwareDevice device,
                                                        KepwareExportProblem exportProblem);

// "Delete device": true only when the operator presses "Delete".
QCoro::Task<bool> confirmKepwareDeviceDeletion(QWidget *context, QString deviceId);

// "Import preview": the counts per action and one line per row that holds a
// value (row, device, action, detail); true only when the operator presses
// "Import".
QCoro::Task<bool> confirmKepwareImportPlan(QWidget *context, DeviceImportPlan plan);

// "Undo last import": the question's text (what it deletes and puts back,
// and what changed after the import); true only when the operator presses "Undo".
QCoro::Task<bool> confirmKepwareImportUndo(QWidget *context, ImportUndoQuestion question);
