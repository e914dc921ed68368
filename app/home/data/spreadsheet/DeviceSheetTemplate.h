#pragma once

#include <QByteArray>
#include <QString>

// The empty device spreadsheet operators fill in: one sheet ("Sheet1") with
// the headings "Device Name" in A1 and "Port" in B1, nothing else.
inline const QString deviceSheetTemplateFileName = QStringLiteral("kepware_devices_template.xlsx");

// The template as .xlsx bytes; empty when the workbook could not be written.
QByteArray deviceSheetTemplateBytes();

// The path the template is saved under: `chosenPath`, with ".xlsx" appended
// unless it already ends so in any letter case.
QString deviceSheetTemplateSavePath(const QString &chosenPath);
