/*
 * Classifies a path by reading its status, then opening a directory iterator; a failure of either
 * step throws FileSystemFailure carrying the error_code message.
 */
#include "home/data/bus_cli/FolderContent.h"

#include "common/FileSystemFailure.h"
#include "common/FileSystemPath.h"

#include <filesystem>
#include <system_error>

namespace {

QString reasonOf(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message());
}

} // namespace

FolderContent inspectFolder(const QString &path)
{
    const std::filesystem::path folder = fileSystemPath(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    // Only "no such file" means missing; a refused look is a failure.
    if (status.type() == std::filesystem::file_type::not_found)
        return FolderContent::missing;
    // Checked after not_found, because status also sets the error code for a path that does not
    // exist.
    if (error)
        throw FileSystemFailure(QStringLiteral("Examination"), path, reasonOf(error));
    if (!std::filesystem::is_directory(status))
        return FolderContent::missing;

    const std::filesystem::directory_iterator entries(folder, error);
    if (error)
        throw FileSystemFailure(QStringLiteral("Listing"), path, reasonOf(error));
    // Only the first entry matters: an iterator already at its end means the folder has no
    // entries.
    return entries == std::filesystem::directory_iterator() ? FolderContent::empty : FolderContent::notEmpty;
}
