#pragma once

#include "common/PathStyle.h"

#include <QString>

#include <optional>

namespace platform {
struct PlatformServices;
}

// Remembers the installation folder outside the encrypted store, which can be
// wiped: a pointer file beside the executable ("tamso_gui" subfolder) names the
// folder, and a marker file inside the folder proves it was chosen for this
// program. The executable's folder and the legacy per-user support folder come
// from the platform services the caller hands in.
//
// Path texts follow `style`. Windows texts use "\" as separator and compare
// ignoring letter case; POSIX texts use "/" and compare exactly, as POSIX file
// systems distinguish letter case (a backslash there is an ordinary character).
//
// Everything is synchronous: the files are tiny and local.
class InstallationPathStorage
{
public:
    InstallationPathStorage() = delete;

    static inline const QString pointerFileName = QStringLiteral("tamso_gui_install_path.txt");
    static inline const QString pointerFolderName = QStringLiteral("tamso_gui");
    static inline const QString markerFileName = QStringLiteral("tamso_gui_install.dat");

    // Trimmed, with the style's separator, without trailing separators except
    // for a root ("C:\" or "/"; a lone "\" also stays).
    static QString normalize(const QString &path, PathStyle style = nativePathStyle());
    static bool isSamePath(const QString &a, const QString &b, PathStyle style = nativePathStyle());
    // "{folder}\tamso-bus-cli\tamso_cli.exe" exists.
    static bool isCliPresent(const QString &folder, PathStyle style = nativePathStyle());
    // The folder's marker names this very folder. Never throws.
    static bool isMarkerValid(const QString &folder, PathStyle style = nativePathStyle());
    // An existing folder with a valid marker, the tool, or named by the
    // pointer. Throws FileSystemFailure ("Exists failed") when the folder's
    // existence cannot be tested.
    static bool isKnownInstall(const platform::PlatformServices &platform, const QString &folder,
                               PathStyle style = nativePathStyle());
    // Creates the folder, writes its marker, then the pointer. Throws
    // FileSystemFailure when any of them cannot be created or written.
    static void save(const platform::PlatformServices &platform, const QString &folder,
                     PathStyle style = nativePathStyle());
    // The first of the recorded folder and the pointer's folder that exists
    // and has a valid marker or the tool; its marker (when it was not valid)
    // and the pointer are rewritten. Nothing when neither qualifies. Throws
    // FileSystemFailure ("Exists failed") when a candidate's existence cannot
    // be tested.
    static std::optional<QString> loadValidDirectory(const platform::PlatformServices &platform,
                                                     const std::optional<QString> &recordedInstallationDir,
                                                     PathStyle style = nativePathStyle());

    // --- Internal steps, public for tests ---------------------------------------
    // The pointer's folder: the local file, else the legacy one (copied to the
    // local location). Never throws.
    static std::optional<QString> _readPointer(const platform::PlatformServices &platform,
                                               PathStyle style = nativePathStyle());
    static void _writePointer(const platform::PlatformServices &platform, const QString &folder,
                              PathStyle style = nativePathStyle());
    static void _writeMarker(const QString &folder, PathStyle style = nativePathStyle());
    // The marker inside the normalised folder, without doubling a root's
    // trailing separator ("C:\tamso_gui_install.dat").
    static QString _markerPath(const QString &folder, PathStyle style = nativePathStyle());
    // "{executable folder}\tamso_gui\tamso_gui_install_path.txt"; throws when
    // the platform cannot tell the executable's path.
    static QString _localPointerFile(const platform::PlatformServices &platform, PathStyle style = nativePathStyle());
    // "{support folder}\tamso_gui_install_path.txt", or nothing when the
    // platform cannot give the support folder.
    static std::optional<QString> _legacyPointerFile(const platform::PlatformServices &platform,
                                                     PathStyle style = nativePathStyle());
    // The normalised content of a pointer file, or nothing when the file is
    // missing or names nothing; throws when it cannot be read.
    static std::optional<QString> _readPointerFile(const QString &file, PathStyle style = nativePathStyle());
};
