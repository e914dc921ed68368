#include "home/presentation/theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace Theme {

QFont font(TextStyle style)
{
    struct Spec
    {
        int pixelSize;
        QFont::Weight weight;
        bool rounded;
    };
    Spec spec{16, QFont::Normal, false};
    switch (style) {
    case TextStyle::TitleH2:
        spec = {30, QFont::DemiBold, false};
        break;
    case TextStyle::TitleH4:
        spec = {20, QFont::DemiBold, false};
        break;
    case TextStyle::TitleH5:
        spec = {16, QFont::DemiBold, true};
        break;
    case TextStyle::BasedNormal:
        spec = {16, QFont::Normal, false};
        break;
    case TextStyle::BasedStrong:
        spec = {16, QFont::DemiBold, false};
        break;
    case TextStyle::SmallNormal:
        spec = {14, QFont::Normal, false};
        break;
    }
    QFont result;
    // The designed faces first; common system faces where they are missing.
    const QString designed = spec.rounded ? QStringLiteral("SF Pro Rounded") : QStringLiteral("SF Pro");
    result.setFamilies(
        {designed, QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    result.setPixelSize(spec.pixelSize);
    result.setWeight(spec.weight);
    return result;
}

void apply(QApplication &application)
{
    application.setFont(font(TextStyle::SmallNormal));
    // The shared sheet first, then each screen's own, in name order.
    QStringList paths{QStringLiteral(":/ui/tamso.qss")};
    const QDir screens(QStringLiteral(":/ui/screens"));
    for (const QString &name : screens.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name))
        paths << screens.filePath(name);
    QString styleSheet;
    for (const QString &path : std::as_const(paths)) {
        QFile sheet(path);
        if (sheet.open(QIODevice::ReadOnly))
            styleSheet += QString::fromUtf8(sheet.readAll()) + QLatin1Char('\n');
    }
    application.setStyleSheet(styleSheet);
}

} // namespace Theme
