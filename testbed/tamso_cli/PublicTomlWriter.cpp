/*
 * Loads public.toml, sets one key in one service's table and writes the whole document back
 * through QSaveFile, so the file on disk holds either the old or the new text. A missing file
 * starts from an empty document; a parse error is reported and nothing is written.
 */
#include "tamso_cli/PublicTomlWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <toml++/toml.h>

#include <sstream>

std::optional<QString> setPublicTomlField(const QString &path, const QString &service, const QString &field,
                                          const QString &value)
{
    toml::table root;
    if (QFileInfo::exists(path)) {
        try {
            root = toml::parse_file(path.toStdString());
        } catch (const toml::parse_error &error) {
            return QStringLiteral("Error: cannot parse %1: %2").arg(path, QString::fromUtf8(error.description()));
        }
    }
    // Service "tamso-core" becomes table tamso_core; a key of that name holding a non-table value
    // is replaced by an empty table.
    const std::string tableName = QString(service).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    if (!root[tableName].is_table())
        root.insert_or_assign(tableName, toml::table{});
    toml::table &table = *root[tableName].as_table();

    // At most 18 digits always fit a long long, so "8080" becomes integer 8080, while "1.5",
    // "0x10" or a 19-digit number stay strings.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (wholeNumber.match(value).hasMatch())
        table.insert_or_assign(field.toStdString(), value.toLongLong());
    else
        table.insert_or_assign(field.toStdString(), value.toStdString());

    std::ostringstream text;
    text << root << '\n';
    // The conf folder is created first, since QSaveFile cannot open a file in a folder that does
    // not exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Error: cannot write %1: %2").arg(path, file.errorString());
    file.write(QByteArray::fromStdString(text.str()));
    if (!file.commit())
        return QStringLiteral("Error: cannot write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}
