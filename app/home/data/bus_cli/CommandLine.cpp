/*
 * Builds a command as a program plus an argument list while keeping a log text in step, in which
 * every argument passes through maskUrlUserInfo; describedText rebuilds a second rendering from
 * the stored parts on demand.
 */
#include "home/data/bus_cli/CommandLine.h"

#include "common/UrlUserInfoMask.h"

namespace {

QString describeElement(const QString &given)
{
    const QString element = maskUrlUserInfo(given);
    // An empty element would vanish when joined by spaces, so it shows as a pair of quotes.
    if (element.isEmpty())
        return QStringLiteral("\"\"");
    for (const QChar c : element) {
        if (c.isSpace())
            return QLatin1Char('"') + element + QLatin1Char('"');
    }
    return element;
}

} // namespace

CommandLine::CommandLine(QString program)
    : m_program(std::move(program))
    , m_text(m_program)
{}

CommandLine &CommandLine::arg(const QString &value)
{
    m_arguments.append(value);
    // The masking touches only the shown text; m_arguments keeps the value unmasked.
    m_text += QLatin1Char(' ') + maskUrlUserInfo(value);
    return *this;
}

CommandLine &CommandLine::arg(int value)
{
    return arg(QString::number(value));
}

CommandLine &CommandLine::quotedArg(const QString &value)
{
    m_arguments.append(value);
    m_text += QStringLiteral(" \"") + maskUrlUserInfo(value) + QLatin1Char('"');
    return *this;
}

CommandLine &CommandLine::args(const QStringList &values)
{
    for (const QString &value : values)
        arg(value);
    return *this;
}

QString CommandLine::describedText() const
{
    QString text = describeElement(m_program);
    for (const QString &argument : m_arguments)
        text += QLatin1Char(' ') + describeElement(argument);
    return text;
}
