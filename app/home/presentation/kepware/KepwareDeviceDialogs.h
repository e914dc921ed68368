#pragma once

#include "home/data/kepware/KepwareExportCheck.h"
#include "home/data/models/KepwareDevice.h"
#include "home/data/spreadsheet/DeviceImportPlan.h"
#include "home/data/spreadsheet/DeviceImportUndo.h"
#include "home/presentation/shell/ScreenContext.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <variant>

class QWidget;

// The device a filled-in "Add New Device" dialog asks for.
struct NewKepwareDevice
{
    QString deviceId; // trimmed
    int port = 0;     // 1 to 65535
};

// What is wrong with the texts of the add dialog ("Please fill in all fields",
// "Please enter a valid port number", "Port must be an integer from 1 to
// 65535"), or the device they give.
std::variant<QString, NewKepwareDevice> readNewKepwareDevice(const QString &idText, const QString &portText);
// The port of the edit dialog's text, or nothing unless it is a whole number
// from 1 to 65535.
std::optional<int> readKepwareDevicePort(const QString &portText);

// "Add New Device": yields the device once the texts are valid, nothing when
// cancelled. A problem is shown as a red notice and the dialog stays open.
// While the typed id is one an exported project would leave out
// (`exportCheck`, when there is one), the dialog says so under the fields.
QCoro::Task<std::optional<NewKepwareDevice>> askForNewKepwareDevice(QWidget *context, ScreenContext screen,
                                                                    std::optional<KepwareExportCheck> exportCheck);

// "Edit device port" for `device`: yields the new port, nothing when
// cancelled. Says so when an exported project leaves the device out.
QCoro::Task<std::optional<int>> askForKepwareDevicePort(QWidget *context, ScreenContext screen, KepwareDevice device,
                                                        std::optional<KepwareExportCheck> exportCheck);

// "Delete device": true only when the operator presses "Delete".
QCoro::Task<bool> confirmKepwareDeviceDeletion(QWidget *context, QString deviceId);

// "Import preview": the counts per action and one line per row that holds a
// value (row, device, action, detail); true only when the operator presses
// "Import".
QCoro::Task<bool> confirmKepwareImportPlan(QWidget *context, DeviceImportPlan plan);

// "Undo last import": how many devices it deletes and ports it puts back;
// true only when the operator presses "Undo".
QCoro::Task<bool> confirmKepwareImportUndo(QWidget *context, DeviceImportUndo undo);
