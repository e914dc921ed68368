/*
 * Builds the output path by cutting off the name after the last slash or backslash, dropping its
 * last extension and appending _ports_synced.json. With no separator, the whole path is the name.
 */
#include "home/data/kepware/KepwareSyncedOutputPath.h"

#include <algorithm>

QString kepwareSyncedOutputPath(const QString &path)
{
    const qsizetype nameStart = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const QStringView folder = QStringView(path).left(nameStart);
    QStringView name = QStringView(path).mid(nameStart);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name = name.left(dot);
    return folder.toString() + name.toString() + QStringLiteral("_ports_synced.json");
}
