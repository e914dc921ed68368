#pragma once

#include <QString>
#include <QStringList>

// One command of the tool or of `sc`: the program, its arguments, and the text
// that logs and failure texts show, where a URL's password is masked (the
// program still gets it). Each argument is passed to the program as
// exactly one element, whatever characters it holds; no command interpreter
// is ever involved.
class CommandLine
{
public:
    explicit CommandLine(QString program);

    // Adds one argument, shown as it is.
    CommandLine &arg(const QString &value);
    CommandLine &arg(int value);
    // Adds one argument shown inside double quotes in the text; the quotes are
    // not part of the argument itself.
    CommandLine &quotedArg(const QString &value);
    // Adds several plain arguments in order.
    CommandLine &args(const QStringList &values);

    const QString &program() const { return m_program; }
    const QStringList &arguments() const { return m_arguments; }
    // The command line as logged: program and arguments joined by single spaces.
    const QString &text() const { return m_text; }
    // The command line as a runner description renders it: each element that
    // holds white space in double quotes, an empty one as "".
    QString describedText() const;

private:
    QString m_program;
    QStringList m_arguments;
    QString m_text;
};
