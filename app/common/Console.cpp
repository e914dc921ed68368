#include "common/Console.h"

#include <cstdio>

namespace Console {

void write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeLine(const QString &line)
{
    write(line + QLatin1Char('\n'));
}

} // namespace Console
