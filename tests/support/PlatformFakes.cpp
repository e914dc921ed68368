/*
 * Helpers for tests around platform services and the log file. placeProgramIn gives a services
 * object a fake executable and folders, all under one directory. readLogFile splits a log file
 * into lines of the form "[stamp] message", checking each stamp with isLogTimestamp, and
 * logMessages keeps only the messages.
 */
#include "support/PlatformFakes.h"

#include "platform/PlatformServices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace test_support {

void placeProgramIn(platform::PlatformServices &services, const QString &programDir)
{
    const QDir folder(programDir);
    auto processInfo = std::make_unique<FakeProcessInfo>();
    // For programDir "/t/p" the program is "/t/p/tamso_dozi" and the user folders lie under
    // "/t/p/home".
    processInfo->path = folder.filePath(QStringLiteral("tamso_dozi")).toStdString();
    services.processInfo = std::move(processInfo);
    services.knownFolders = std::make_unique<FolderKnownFolders>(folder.filePath(QStringLiteral("home")));
}

bool isLogTimestamp(const QString &text)
{
    // The months allowed are 01 to 12 and the days 01 to 31 in any month. Hours run 00 to 23. The
    // stamp has three fractional digits, optionally three more, so it is 23 or 26 characters.
    static const QRegularExpression stamp(QStringLiteral(
        R"(^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3}(\d{3})?$)"));
    return stamp.match(text).hasMatch();
}

QList<LogFileLine> readLogFile(const QString &path)
{
    QList<LogFileLine> lines;
    QFile file(path);
    // A missing or unreadable file gives no lines.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    const QString content = QString::fromUtf8(file.readAll());
    QStringList rawLines = content.split(QLatin1Char('\n'));
    // An empty file splits into one empty piece, which is removed, so no lines result; "a\n\n"
    // keeps "a" and one blank line.
    if (!rawLines.isEmpty() && rawLines.last().isEmpty())
        rawLines.removeLast(); // after the final line end
    for (const QString &raw : std::as_const(rawLines)) {
        LogFileLine line;
        // Split at the first "] ". For "[] x", close is 1, giving an empty timestamp that is not
        // well formed.
        const qsizetype close = raw.indexOf(QStringLiteral("] "));
        if (raw.startsWith(QLatin1Char('[')) && close > 0) {
            line.timestamp = raw.mid(1, close - 1);
            line.message = raw.mid(close + 2);
            line.wellFormed = isLogTimestamp(line.timestamp);
        } else {
            // A line not in the bracket form keeps its whole text as the message, with an empty
            // timestamp and wellFormed false.
            line.message = raw;
        }
        lines.append(line);
    }
    return lines;
}

QStringList logMessages(const QList<LogFileLine> &lines)
{
    QStringList messages;
    for (const LogFileLine &line : lines)
        messages << line.message;
    return messages;
}

} // namespace test_support
