/*
 * Turns the six text styles into fonts and loads every style sheet into the application. font
 * picks size, weight and face from a switch. apply makes the small normal font the application
 * default, then joins the shared sheet and each screen's sheet into one string.
 */
#include "home/presentation/theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace Theme {

QFont font(TextStyle style)
{
    struct Look
    {
        int pixelSize;
        QFont::Weight weight;
        bool rounded;
    };
    // The default matches BasedNormal and is kept for any value the switch does not list.
    Look look{16, QFont::Normal, false};
    switch (style) {
    case TextStyle::TitleH2:
        look = {30, QFont::DemiBold, false};
        break;
    case TextStyle::TitleH4:
        look = {20, QFont::DemiBold, false};
        break;
    case TextStyle::TitleH5:
        // TitleH5 is the one style that asks for the rounded face.
        look = {16, QFont::DemiBold, true};
        break;
    case TextStyle::BasedNormal:
        look = {16, QFont::Normal, false};
        break;
    case TextStyle::BasedStrong:
        look = {16, QFont::DemiBold, false};
        break;
    case TextStyle::SmallNormal:
        look = {14, QFont::Normal, false};
        break;
    }
    QFont result;
    // The designed faces first; common system faces where they are missing.
    const QString designed = look.rounded ? QStringLiteral("SF Pro Rounded") : QStringLiteral("SF Pro");
    // Faces are tried in list order. For example, TitleH4 yields 20 px demibold in the first of
    // the four faces present.
    result.setFamilies(
        {designed, QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    result.setPixelSize(look.pixelSize);
    result.setWeight(look.weight);
    return result;
}

void apply(QApplication &application)
{
    application.setFont(font(TextStyle::SmallNormal));
    // The shared sheet first, then each screen's own, in name order.
    QStringList paths{QStringLiteral(":/ui/tamso.qss")};
    const QDir screens(QStringLiteral(":/ui/screens"));
    // Screen sheets follow the shared sheet and are sorted by file name. Where rules tie, a later
    // sheet overrides the earlier ones and the shared sheet.
    for (const QString &name : screens.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name))
        paths << screens.filePath(name);
    QString styleSheet;
    for (const QString &path : std::as_const(paths)) {
        QFile sheet(path);
        // A sheet that cannot be opened is skipped silently. Each sheet is followed by a newline
        // so its last rule cannot run into the next sheet's first.
        if (sheet.open(QIODevice::ReadOnly))
            styleSheet += QString::fromUtf8(sheet.readAll()) + QLatin1Char('\n');
    }
    application.setStyleSheet(styleSheet);
}

} // namespace Theme
