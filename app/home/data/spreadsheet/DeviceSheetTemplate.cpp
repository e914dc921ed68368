/*
 * Builds the template workbook with libxlsxwriter, writing the two headings into the first row and
 * then reading the finished file back as bytes. Any failure along the way gives empty bytes.
 * deviceSheetTemplateSavePath only adjusts the extension.
 */
#include "home/data/spreadsheet/DeviceSheetTemplate.h"

#include "home/data/spreadsheet/DeviceSheetColumns.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

QByteArray deviceSheetTemplateBytes()
{
    // The writer only writes files, so the workbook passes through a private
    // temporary folder, which also holds the writer's own scratch files.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QByteArray scratch = QFile::encodeName(folder.path());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("template.xlsx")));

    lxw_workbook_options options{};
    // The scratch bytes are a local that lives until after workbook_close, which covers the
    // writer's use of this folder.
    options.tmpdir = const_cast<char *>(scratch.constData());
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return {};
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    const QByteArray deviceName = deviceNameHeading.toUtf8();
    const QByteArray port = portHeading.toUtf8();
    // Row 0, column 0 is A1 and column 1 is B1.
    const bool written = sheet &&
                         worksheet_write_string(sheet, 0, 0, deviceName.constData(), nullptr) == LXW_NO_ERROR &&
                         worksheet_write_string(sheet, 0, 1, port.constData(), nullptr) == LXW_NO_ERROR;
    // workbook_close runs even when a write failed, so the workbook is released; the file is
    // complete only after the close.
    if (workbook_close(workbook) != LXW_NO_ERROR || !written)
        return {};

    QFile file(folder.filePath(QStringLiteral("template.xlsx")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString deviceSheetTemplateSavePath(const QString &chosenPath)
{
    // "devices.XLSX" is kept as it is, "devices" becomes "devices.xlsx", and "a.xls" becomes
    // "a.xls.xlsx".
    if (chosenPath.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return chosenPath;
    return chosenPath + QStringLiteral(".xlsx");
}
