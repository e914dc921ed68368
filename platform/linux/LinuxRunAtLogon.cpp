/*
 * Registers the program to start at logon by writing a desktop entry into the user's autostart
 * folder, and checks for it by reading that entry back. registerExecutable turns the executable
 * path into one Exec argument in two passes: quotedArgument wraps it in double quotes when needed
 * and backslash-escapes the characters that stay special inside them, then escapedStringValue adds
 * the desktop entry's string-value escapes on top. Both methods locate the file through
 * autostartEntryPath, so they agree only while the environment is unchanged between calls.
 */
#include "platform/linux/LinuxRunAtLogon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <unistd.h>

#include <stdexcept>

namespace platform {

namespace {

const QString kEntryFileName = QStringLiteral("tamso_dozi.desktop");
const QString kEntryGroup = QStringLiteral("[Desktop Entry]");

// Characters that make an Exec argument need quotes.
bool needsQuoting(QChar c)
{
    // Space, tab, newline and the shell's metacharacters; an argument holding any one of them is
    // quoted as a whole.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString quotedArgument(const QString &argument)
{
    // An empty argument is quoted too, so it still appears as a pair of quotes rather than
    // vanishing.
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || needsQuoting(c);
    if (!quote)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Inside double quotes only these four characters keep a special meaning, so only they get
        // a backslash. For example, /opt/my app/$x is quoted because of the space and becomes
        // "/opt/my app/\$x".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Escapes of every string value in a desktop entry, applied after the Exec
// quoting ("%" is a field code there, so a literal one is doubled).
QString escapedStringValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'%')
            escaped += QStringLiteral("%%");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

bool LinuxRunAtLogon::isRunningAsAdmin()
{
    return ::geteuid() == 0;
}

bool LinuxRunAtLogon::isRegistered()
{
    QFile entry(QString::fromStdString(autostartEntryPath()));
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inEntryGroup = false;
    while (!entry.atEnd()) {
        // Lines are trimmed, so indented keys and group headers still match.
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only keys under the [Desktop Entry] group count; an Exec key in any other group is
            // ignored.
            inEntryGroup = line == kEntryGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals > 0 skips lines that start with '=' and so have no key name. The first Exec key
        // in the group decides the result.
        if (inEntryGroup && equals > 0 && line.left(equals).trimmed() == QLatin1String("Exec"))
            return !line.mid(equals + 1).trimmed().isEmpty();
    }
    return false;
}

void LinuxRunAtLogon::registerExecutable(const std::string &executablePath)
{
    const QString path = QString::fromStdString(autostartEntryPath());
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so this is only an error when the
    // folder cannot be made.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("Cannot create the autostart folder " + folder.toStdString());

    const QString content = kEntryGroup + QLatin1Char('\n') + QStringLiteral("Type=Application\n") +
                            QStringLiteral("Name=TamsoDozi\n") + QStringLiteral("Exec=") +
                            QString::fromStdString(execValue(executablePath)) + QLatin1Char('\n') +
                            QStringLiteral("Terminal=false\n") + QStringLiteral("X-GNOME-Autostart-enabled=true\n");

    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any previous entry as it was.
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + entry.errorString().toStdString());
    entry.write(content.toUtf8());
    if (!entry.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " + entry.errorString().toStdString());
}

std::string LinuxRunAtLogon::autostartEntryPath()
{
    // GenericConfigLocation is the XDG config home, typically ~/.config, which gives
    // ~/.config/autostart/tamso_dozi.desktop.
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (configHome + QStringLiteral("/autostart/") + kEntryFileName).toStdString();
}

std::string LinuxRunAtLogon::execValue(const std::string &path)
{
    // Quoting runs first and escaping second. /opt/my app/$x becomes "/opt/my app/\$x" and then
    // "/opt/my app/\\$x", because the second pass doubles the backslash.
    return escapedStringValue(quotedArgument(QString::fromStdString(path))).toStdString();
}

} // namespace platform
