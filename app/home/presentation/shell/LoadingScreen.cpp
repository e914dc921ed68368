/*
 * Builds the loading route's screen: one spinner, centred by a vertical layout, with the same
 * arguments as the root shell's content spinner.
 */
#include "home/presentation/shell/LoadingScreen.h"

#include "home/presentation/ObjectNames.h"
#include "home/presentation/theme/Theme.h"
#include "home/presentation/widgets/Spinner.h"

#include <QVBoxLayout>

LoadingScreen::LoadingScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QLatin1String(ObjectNames::loadingScreen));
    setAccessibleName(QStringLiteral("Loading"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new Spinner(40, Theme::appBar, 4.0, this), 0, Qt::AlignCenter);
}
