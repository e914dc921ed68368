/*
 * Lays out the app bar at a fixed 56-pixel height on a one-row grid: the menu button forwards its
 * clicks as menuRequested, the title spans the whole row, and the indicator takes the third
 * column. paintEvent lets the style sheet draw the bar's background.
 */
#include "home/presentation/shell/AppBar.h"

#include "home/presentation/ObjectNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

AppBar::AppBar(QWidget *indicator, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QLatin1String(ObjectNames::appBar));
    setFixedHeight(56);

    auto *menu = new QToolButton(this);
    menu->setObjectName(QLatin1String(ObjectNames::menuButton));
    menu->setIcon(QIcon(QStringLiteral(":/ui/icons/menu.svg")));
    menu->setIconSize(QSize(24, 24));
    menu->setAccessibleName(QStringLiteral("Menu"));
    menu->setToolTip(QStringLiteral("Menu"));
    menu->setCursor(Qt::PointingHandCursor);
    connect(menu, &QToolButton::clicked, this, &AppBar::menuRequested);

    auto *title = new QLabel(QStringLiteral("TAMSO"), this);
    title->setObjectName(QLatin1String(ObjectNames::appBarTitle));
    title->setAlignment(Qt::AlignCenter);

    // The title is centred in the bar, whatever the widths at either side.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 16, 0);
    layout->addWidget(menu, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The title spans columns 0 to 2 and overlaps both side widgets, so it is centred on the whole
    // bar; the stretch on column 1 pushes the menu and the indicator to the two ends.
    layout->addWidget(title, 0, 0, 1, 3, Qt::AlignCenter);
    layout->addWidget(indicator, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
}

// A plain QWidget subclass draws no style-sheet background by itself; drawing PE_Widget with an
// option taken from this widget lets the sheet paint it.
void AppBar::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
