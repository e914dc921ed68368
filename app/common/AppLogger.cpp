#include "common/AppLogger.h"

#include "common/AppException.h"
#include "common/Console.h"
#include "common/DocumentsFile.h"
#include "common/LocalTimestamp.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

std::optional<QString> logPath;
platform::KnownFolders *knownFolders = nullptr;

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

QCoro::Task<> AppLogger::initialize()
{
    try {
        const QString path = documentsFilePath(knownFolders, QString::fromLatin1(kLogFileName));
        logPath = path;
        // Only a missing file is created: an existing one is left alone, so a
        // read-only log costs one "Failed to write" line per message, no more.
        if (!QFileInfo::exists(path))
            appendToFile(path, QByteArray());
    } catch (const std::exception &error) {
        Console::writeLine(QStringLiteral("Failed to initialize logger: ") + exceptionText(error));
    }
    co_return;
}

QCoro::Task<> AppLogger::log(QString message)
{
    try {
        if (logPath)
            appendToFile(*logPath, formatLine(message, std::chrono::system_clock::now()).toUtf8());
        Console::writeLine(message);
    } catch (const std::exception &error) {
        Console::writeLine(QStringLiteral("Failed to write to log: ") + exceptionText(error));
    }
    co_return;
}

std::optional<QString> AppLogger::logFilePath()
{
    return logPath;
}

QString AppLogger::formatLine(const QString &message, std::chrono::system_clock::time_point time)
{
    return QLatin1Char('[') + localTimestamp(time) + QStringLiteral("] ") + message + QLatin1Char('\n');
}

void AppLogger::setKnownFolders(platform::KnownFolders *folders)
{
    knownFolders = folders;
}

void AppLogger::reset()
{
    logPath.reset();
}
