/*
 * Finds, checks and records the installation folder through two files: a marker inside the folder
 * that holds the folder's own path as Base64 of UTF-8, and a pointer file in a "tamso_gui"
 * subfolder beside the executable that holds the path as plain UTF-8. save writes the folder, then
 * the marker, then the pointer. loadValidDirectory and isKnownInstall read these files back and
 * accept a folder that exists and either has a matching marker or holds the command-line tool.
 * Reading the pointer falls back to a legacy file in the platform's support folder and copies it
 * to the local location.
 */
#include "common/InstallationPathStorage.h"

#include "common/AppException.h"
#include "common/FileSystemFailure.h"
#include "common/FileSystemPath.h"
#include "platform/PlatformServices.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace {

// `folder` + separator + `name`, without doubling a separator the folder
// already ends with (a root).
QString childPath(const QString &folder, const QString &name, PathStyle style)
{
    // Only a folder that ends in the style's own separator is left unchanged; unlike joinPath, a
    // Windows folder that ends in "/" still gets a backslash.
    const QChar separator = pathSeparator(style);
    return folder.endsWith(separator) ? folder + name : folder + separator + name;
}

QString reasonOf(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message());
}

// Whether a folder exists; an error other than "not there" is thrown.
bool folderExists(const QString &path)
{
    std::error_code error;
    // The non-throwing form can also set `error` for a missing path; the not_found type tells that
    // case apart, so only other failures throw.
    const auto status = std::filesystem::status(fileSystemPath(path), error);
    if (error && status.type() != std::filesystem::file_type::not_found)
        throw FileSystemFailure(QStringLiteral("Exists"), path, reasonOf(error));
    // A path that exists but is a file counts as no folder.
    return std::filesystem::is_directory(status);
}

void createFolder(const QString &path)
{
    std::error_code error;
    // Missing parent folders are created too, and a folder that already exists is no error.
    std::filesystem::create_directories(fileSystemPath(path), error);
    if (error)
        throw FileSystemFailure(QStringLiteral("Creation"), path, reasonOf(error));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemFailure(QStringLiteral("Read"), path, file.errorString());
    QByteArray content = file.readAll();
    // The error is checked after readAll as well as at open, so a failed read throws instead of
    // returning a short content.
    if (file.error() != QFileDevice::NoError)
        throw FileSystemFailure(QStringLiteral("Read"), path, file.errorString());
    return content;
}

// Replaces the file's content; the new content is on disk when this returns.
void writeFile(const QString &path, const QByteArray &content)
{
    // A short write or a failed commit throws; an uncommitted QSaveFile discards its temporary, so
    // the old content stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw FileSystemFailure(QStringLiteral("Write"), path, file.errorString());
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    // Invalid bytes set the error flag, and the whole text is then refused instead of kept with
    // replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// "{executable folder}\tamso_gui".
QString localPointerFolder(const platform::PlatformServices &platform, PathStyle style)
{
    if (!platform.processInfo)
        throw TextFailure(QStringLiteral("Platform services are not installed"));
    const QString executable = QString::fromStdString(platform.processInfo->executablePath());
    // In the Windows style both "\" and "/" count, and the later one wins.
    const qsizetype separatorAt = style == PathStyle::Windows ? qMax(executable.lastIndexOf(QLatin1Char('\\')),
                                                                     executable.lastIndexOf(QLatin1Char('/')))
                                                              : executable.lastIndexOf(QLatin1Char('/'));
    // A bare file name has no folder to put the pointer beside.
    if (separatorAt < 0)
        throw TextFailure(QStringLiteral("The executable path has no folder: ") + executable);
    // The cut keeps the trailing separator, so a root survives normalising: "C:\tamso.exe" splits
    // at index 2, keeps "C:\" and gives "C:\tamso_gui", while "C:\Tamso\tamso.exe" splits at 8 and
    // gives "C:\Tamso\tamso_gui".
    const QString executableFolder = InstallationPathStorage::normalize(executable.left(separatorAt + 1), style);
    return childPath(executableFolder, InstallationPathStorage::pointerFolderName, style);
}

} // namespace

bool InstallationPathStorage::isCliPresent(const QString &folder, PathStyle style)
{
    const QString toolFolder = childPath(normalize(folder, style), QStringLiteral("tamso-bus-cli"), style);
    // isFile is false for a folder of that name, so only a file satisfies it.
    return QFileInfo(childPath(toolFolder, QStringLiteral("tamso_cli.exe"), style)).isFile();
}

bool InstallationPathStorage::isMarkerValid(const QString &folder, PathStyle style)
{
    try {
        const QString normalized = normalize(folder, style);
        // A text that is empty after trimming names no folder, so it never counts as marked.
        if (normalized.isEmpty())
            return false;
        const QString marker = _markerPath(normalized, style);
        if (!QFileInfo::exists(marker))
            return false;
        // Surrounding whitespace such as a line end is trimmed first; a bad Base64 character fails
        // the decoding instead of being skipped.
        const auto decoded =
            QByteArray::fromBase64Encoding(readFile(marker).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        const std::optional<QString> recorded = decodeUtf8(*decoded);
        // The comparison follows the style, so on Windows a marker holding "c:\tamso" matches
        // "C:\Tamso", while a marker copied into another folder does not match.
        return recorded && isSamePath(*recorded, normalized, style);
    } catch (const std::exception &) {
        return false;
    }
}

bool InstallationPathStorage::isKnownInstall(const platform::PlatformServices &platform, const QString &folder,
                                             PathStyle style)
{
    const QString normalized = normalize(folder, style);
    // Unlike the marker checks, an error from folderExists reaches the caller.
    if (normalized.isEmpty() || !folderExists(normalized))
        return false;
    // The checks inside the folder come first; the pointer is read only when both fail.
    if (isMarkerValid(normalized, style) || isCliPresent(normalized, style))
        return true;
    const std::optional<QString> pointer = _readPointer(platform, style);
    return pointer && isSamePath(*pointer, normalized, style);
}

void InstallationPathStorage::save(const platform::PlatformServices &platform, const QString &folder, PathStyle style)
{
    const QString normalized = normalize(folder, style);
    // A blank folder text is ignored and nothing is created.
    if (normalized.isEmpty())
        return;
    // The folder comes before its marker, which lives inside it, and the pointer comes last, so a
    // failed marker write leaves no new pointer.
    createFolder(normalized);
    _writeMarker(normalized, style);
    _writePointer(platform, normalized, style);
}

std::optional<QString>
InstallationPathStorage::loadValidDirectory(const platform::PlatformServices &platform,
                                            const std::optional<QString> &recordedInstallationDir, PathStyle style)
{
    QStringList candidates;
    if (recordedInstallationDir) {
        const QString recorded = normalize(*recordedInstallationDir, style);
        if (!recorded.isEmpty())
            candidates << recorded;
    }
    if (const std::optional<QString> pointer = _readPointer(platform, style)) {
        // A pointer that names the recorded folder is not tested twice; with no recorded folder,
        // the pointer is the only candidate.
        if (candidates.isEmpty() || !isSamePath(*pointer, candidates.first(), style))
            candidates << *pointer;
    }

    for (const QString &candidate : std::as_const(candidates)) {
        // An error here throws and ends the search instead of moving on to the next candidate.
        if (!folderExists(candidate))
            continue;
        const bool markerValid = isMarkerValid(candidate, style);
        if (!markerValid && !isCliPresent(candidate, style))
            continue;
        // Re-recording is best effort: the folder is valid either way.
        try {
            // A folder accepted for its tool alone gets a fresh marker, so it passes the marker
            // test next time even without the tool.
            if (!markerValid)
                _writeMarker(candidate, style);
        } catch (const std::exception &) {
        }
        try {
            // The pointer is rewritten even when it already names this folder.
            _writePointer(platform, candidate, style);
        } catch (const std::exception &) {
        }
        return candidate;
    }
    return std::nullopt;
}

std::optional<QString> InstallationPathStorage::_readPointer(const platform::PlatformServices &platform,
                                                             PathStyle style)
{
    // The folder found in the legacy file is kept outside the try, so a failed copy to the local
    // location still returns it.
    std::optional<QString> legacyFolder;
    try {
        // A local pointer wins, and the legacy file is read only when the local one is missing or
        // blank; a local file that exists but cannot be read or is not UTF-8 ends in nothing, and
        // the legacy file is not tried.
        if (auto local = _readPointerFile(_localPointerFile(platform, style), style))
            return local;
        const std::optional<QString> legacyFile = _legacyPointerFile(platform, style);
        if (!legacyFile)
            return std::nullopt;
        legacyFolder = _readPointerFile(*legacyFile, style);
        if (!legacyFolder)
            return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
    try {
        // Copies the legacy pointer to the local location; a failure is ignored.
        _writePointer(platform, *legacyFolder, style);
    } catch (const std::exception &) {
    }
    return legacyFolder;
}

void InstallationPathStorage::_writePointer(const platform::PlatformServices &platform, const QString &folder,
                                            PathStyle style)
{
    const QString pointerFolder = localPointerFolder(platform, style);
    // The pointer subfolder may not exist yet.
    createFolder(pointerFolder);
    // Plain UTF-8 with no line end; the reader normalises it anyway.
    writeFile(childPath(pointerFolder, pointerFileName, style), folder.toUtf8());
}

void InstallationPathStorage::_writeMarker(const QString &folder, PathStyle style)
{
    // Callers pass a normalised folder, so the recorded text matches the one isMarkerValid
    // compares against.
    writeFile(_markerPath(folder, style), folder.toUtf8().toBase64());
}

QString InstallationPathStorage::_markerPath(const QString &folder, PathStyle style)
{
    return childPath(normalize(folder, style), markerFileName, style);
}

QString InstallationPathStorage::_localPointerFile(const platform::PlatformServices &platform, PathStyle style)
{
    return childPath(localPointerFolder(platform, style), pointerFileName, style);
}

std::optional<QString> InstallationPathStorage::_legacyPointerFile(const platform::PlatformServices &platform,
                                                                   PathStyle style)
{
    try {
        // Missing known-folder services, an empty answer or a throw from them all mean there is no
        // legacy file.
        if (!platform.knownFolders)
            return std::nullopt;
        const QString supportFolder = QString::fromStdString(platform.knownFolders->applicationSupportFolder());
        if (supportFolder.isEmpty())
            return std::nullopt;
        return childPath(supportFolder, pointerFileName, style);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> InstallationPathStorage::_readPointerFile(const QString &file, PathStyle style)
{
    // A missing file is no error; only an existing file that cannot be read or is not UTF-8
    // throws.
    if (!QFileInfo::exists(file))
        return std::nullopt;
    const std::optional<QString> content = decodeUtf8(readFile(file));
    if (!content)
        throw FileSystemFailure(QStringLiteral("Read"), file, QStringLiteral("not UTF-8 text"));
    // Normalising drops a trailing line end or separator, and content that is only whitespace
    // gives nothing.
    const QString folder = normalize(*content, style);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}
