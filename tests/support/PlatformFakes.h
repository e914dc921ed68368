#pragma once

#include "platform/KnownFolders.h"
#include "platform/ProcessInfo.h"
#include "platform/RunAtLogon.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>

namespace platform {
struct PlatformServices;
}

// Stand-ins for the platform facilities and helpers around the log file.
namespace test_support {

// Every folder under one root; the Documents folder is `root` itself.
class FolderKnownFolders : public platform::KnownFolders
{
public:
    explicit FolderKnownFolders(QString root)
        : m_root(std::move(root))
    {}
    std::string documentsFolder() override { return m_root.toStdString(); }
    std::string applicationCacheFolder() override { return (m_root + QStringLiteral("/cache")).toStdString(); }
    std::string applicationSupportFolder() override { return (m_root + QStringLiteral("/support")).toStdString(); }

private:
    QString m_root;
};

// A user whose folders cannot be obtained.
class UnavailableKnownFolders : public platform::KnownFolders
{
public:
    static constexpr const char *kReason = "Documents folder not available";
    std::string documentsFolder() override { throw std::runtime_error(kReason); }
    std::string applicationCacheFolder() override { throw std::runtime_error(kReason); }
    std::string applicationSupportFolder() override { throw std::runtime_error(kReason); }
};

// Folders given one by one; a folder left unset cannot be obtained.
class FakeKnownFolders : public platform::KnownFolders
{
public:
    std::optional<std::string> documents;
    std::optional<std::string> cache;
    std::optional<std::string> support;

    std::string documentsFolder() override { return folderOrThrow(documents, "documents"); }
    std::string applicationCacheFolder() override { return folderOrThrow(cache, "cache"); }
    std::string applicationSupportFolder() override { return folderOrThrow(support, "support"); }

private:
    static std::string folderOrThrow(const std::optional<std::string> &folder, const std::string &name)
    {
        if (!folder)
            throw std::runtime_error(name + " folder unavailable");
        return *folder;
    }
};

class FakeRunAtLogon : public platform::RunAtLogon
{
public:
    bool admin = false;
    std::optional<std::string> registeredPath;
    std::optional<std::string> registerFailure; // thrown by registerExecutable when set

    bool isRunningAsAdmin() override { return admin; }
    bool isRegistered() override { return registeredPath && !registeredPath->empty(); }
    void registerExecutable(const std::string &executablePath) override
    {
        if (registerFailure)
            throw std::runtime_error(*registerFailure);
        registeredPath = executablePath;
    }
};

class FakeProcessInfo : public platform::ProcessInfo
{
public:
    std::string path = "/opt/tamso/tamso_dozi";
    std::string executablePath() override { return path; }
    std::string productVersion() override { return "1.2.3"; }
    std::int64_t processId() override { return 4242; }
};

// Gives `services` a program "tamso_dozi" in `programDir`, whose user folders
// lie in its "home" subfolder: what the program keeps beside itself or in the
// user's folders stays in `programDir`.
void placeProgramIn(platform::PlatformServices &services, const QString &programDir);

// One line of the application log file, split at "] ".
struct LogFileLine
{
    QString timestamp;
    QString message;
    bool wellFormed = false; // "[{23 or 26 character stamp}] {message}"
};

// The "YYYY-MM-DDTHH:MM:SS.mmm[uuu]" form.
bool isLogTimestamp(const QString &text);
// Every line of the file (decoded as UTF-8), without line ends.
QList<LogFileLine> readLogFile(const QString &path);
// The messages of `lines`, in order.
QStringList logMessages(const QList<LogFileLine> &lines);

} // namespace test_support
