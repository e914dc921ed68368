/*
 * Builds plant-scale inputs for the benchmarks: a device list named by channel and position, and
 * an xlsx device sheet that libxlsxwriter writes into a temporary folder and that is returned as
 * bytes.
 */
#include "PlantFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <stdexcept>

QList<KepwareDevice> plantDevices(int count)
{
    QList<KepwareDevice> devices;
    devices.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Device 45 lands in channel 2 at position 6: T002.06 on port 20045.
        const int position = i % 20 + 1;
        devices.append(
            KepwareDevice{QStringLiteral("T%1.%2").arg(i / 20, 3, 10, QChar(u'0')).arg(position, 2, 10, QChar(u'0')),
                          position, 20000 + i});
    }
    return devices;
}

QByteArray plantDeviceSheet(int rows)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("devices.xlsx")));
    lxw_workbook *workbook = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    worksheet_write_string(sheet, 0, 0, "Device Name", nullptr);
    worksheet_write_string(sheet, 0, 1, "Port", nullptr);
    // Data rows start at 1 under the heading; row 25 is L00001.06 on port 20025, and ports wrap
    // every 40,000 rows.
    for (int row = 1; row <= rows; ++row) {
        const QByteArray id =
            QStringLiteral("L%1.%2").arg(row / 20, 5, 10, QChar(u'0')).arg(row % 20 + 1, 2, 10, QChar(u'0')).toUtf8();
        worksheet_write_string(sheet, row, 0, id.constData(), nullptr);
        worksheet_write_number(sheet, row, 1, 20000 + row % 40000, nullptr);
    }
    // The file exists to be read only once the workbook is closed.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write the benchmark sheet");
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the benchmark sheet");
    return file.readAll();
}
