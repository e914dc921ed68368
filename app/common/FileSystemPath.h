#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

// A path text as std::filesystem takes it: wide characters on Windows, the
// file system's encoding elsewhere.
inline std::filesystem::path fileSystemPath(const QString &path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}
