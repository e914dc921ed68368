#include "common/Console.h"

#include "common/UrlUserInfoMask.h"

#include <cstdio>

namespace Console {

void write(const QString &text)
{
    // A tool's echo of an address carries no password out either.
    const QByteArray bytes = maskUrlUserInfo(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeLine(const QString &line)
{
    write(line + QLatin1Char('\n'));
}

} // namespace Console
