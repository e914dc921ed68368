#pragma once

#include <QChar>
#include <QString>

// Path texts are built in one of two styles. The Windows style is the one the
// operators' machines use and the one stored records hold; the POSIX style is
// what this program uses when it runs on Linux.
enum class PathStyle { Windows, Posix };

constexpr PathStyle nativePathStyle()
{
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

constexpr QChar pathSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? QChar(u'\\') : QChar(u'/');
}

// `folder` + separator + `name`, the separator of `style`. `folder` is kept as
// it is, whatever separators it already holds; one that already ends in a
// separator (a drive root "C:\\", the root "/") gets no second one.
inline QString joinPath(const QString &folder, const QString &name, PathStyle style = nativePathStyle())
{
    const bool endsInSeparator =
        folder.endsWith(pathSeparator(style)) || (style == PathStyle::Windows && folder.endsWith(u'/'));
    return endsInSeparator ? folder + name : folder + pathSeparator(style) + name;
}
