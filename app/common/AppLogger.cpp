#include "common/AppLogger.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/DocumentsFile.h"
#include "common/LocalTimestamp.h"
#include "common/UrlUserInfoMask.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

std::runtime_error fileFailure(const QString &path, const QFile &file)
{
    return std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
}

// Opens for appending (creating the file if it has gone), writes and closes.
void appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw fileFailure(path, file);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw fileFailure(path, file);
    file.close();
}

} // namespace

AppLogger::AppLogger(platform::KnownFolders &folders)
    : m_folders(folders)
{}

QCoro::Task<> AppLogger::initialize()
{
    try {
        const QString path = documentsFilePath(m_folders, QString::fromLatin1(kLogFileName));
        m_path = path;
        // Only a missing file is created: an existing one is left alone, so a
        // read-only log costs one "Failed to write" line per message, no more.
        if (!QFileInfo::exists(path))
            appendToFile(path, QByteArray());
    } catch (const std::exception &error) {
        Console::writeLine(QStringLiteral("Failed to initialize logger: ") + exceptionText(error));
    }
    co_return;
}

QCoro::Task<> AppLogger::log(QString given)
{
    const QString message = maskUrlUserInfo(given);
    const std::optional<QString> path = m_path;
    try {
        if (path)
            appendToFile(*path, formatLine(message, std::chrono::system_clock::now()).toUtf8());
        Console::writeLine(message);
    } catch (const std::exception &error) {
        Console::writeLine(QStringLiteral("Failed to write to log: ") + exceptionText(error));
    }
    co_return;
}

QString AppLogger::formatLine(const QString &message, std::chrono::system_clock::time_point time)
{
    return QLatin1Char('[') + localTimestamp(time) + QStringLiteral("] ") + message + QLatin1Char('\n');
}
