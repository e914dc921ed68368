/*
 * Produces spreadsheet and zip bytes for reader tests. Each builder writes into its own temporary
 * folder and reads the finished file back before returning, because the folder is deleted when the
 * function ends. Any failure to write or read throws std::runtime_error, so a test cannot go on
 * with empty input.
 */
#include "SpreadsheetFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <stdexcept>

namespace test_support {

QByteArray xlsxWrittenByLibxlsxwriter(const QList<WrittenRow> &rows, bool constantMemory)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("written.xlsx")));
    const QByteArray scratch = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    // libxlsxwriter puts its scratch files in the temporary folder. `scratch` stays alive until
    // the workbook is closed, so the pointer remains valid.
    options.tmpdir = const_cast<char *>(scratch.constData());
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Written");
    // libxlsxwriter counts rows and columns from zero, so rows[0] lands in sheet row 1 and column
    // A.
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows[row].size(); ++column) {
            const WrittenCell &cell = rows[row][column];
            // A std::monostate cell matches no branch and leaves the cell blank.
            if (const auto *text = std::get_if<QString>(&cell))
                worksheet_write_string(sheet, row, column, text->toUtf8().constData(), nullptr);
            else if (const auto *number = std::get_if<double>(&cell))
                worksheet_write_number(sheet, row, column, *number, nullptr);
            else if (const auto *boolean = std::get_if<bool>(&cell))
                worksheet_write_boolean(sheet, row, column, *boolean, nullptr);
        }
    }
    // Closing is what writes the file, so write errors show up only here.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        throw std::runtime_error("libxlsxwriter could not write the workbook");
    QFile file(folder.filePath(QStringLiteral("written.xlsx")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the written workbook cannot be read");
    return file.readAll();
}

QByteArray zipArchiveOf(const QList<QPair<QString, QByteArray>> &entries)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.zip"));
    int error = 0;
    // ZIP_TRUNCATE starts an empty archive even if a file with this name already exists.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create a zip archive");
    for (const auto &[name, content] : entries) {
        // A zero free flag means libzip does not take ownership of the data, which still belongs
        // to `entries`.
        zip_source_t *source = zip_source_buffer(archive, content.constData(), content.size(), 0);
        // Names are given in UTF-8 and flagged that way, so names outside ASCII are read back
        // unchanged.
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    // The buffers above are read when the archive is closed; `entries` outlives that.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the zip archive");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the zip archive cannot be read");
    return file.readAll();
}

QByteArray fixtureBytes(const QString &relativePath)
{
    // Fixtures are read from the source tree, not the build folder.
    QFile file(QStringLiteral(TAMSO_SOURCE_DIR "/tests/fixtures/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relativePath.toStdString());
    return file.readAll();
}

} // namespace test_support
