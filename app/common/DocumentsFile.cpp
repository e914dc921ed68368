/*
 * Joins the Documents folder and a file name with a forward slash.
 */
#include "common/DocumentsFile.h"

#include "platform/KnownFolders.h"

QString documentsFilePath(platform::KnownFolders &folders, const QString &fileName)
{
    return QString::fromStdString(folders.documentsFolder()) + QLatin1Char('/') + fileName;
}
