/*
 * Gives the screen an outer column with 32 px margins that holds one named card, stretched to the
 * full height and centred horizontally, and returns the card's own inner column.
 */
#include "home/presentation/widgets/FormCard.h"

#include <QVBoxLayout>
#include <QWidget>

QVBoxLayout *addFormCard(QWidget *screen, const QString &cardName)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(32, 32, 32, 32);
    auto *card = new QWidget(screen);
    card->setObjectName(cardName);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMinimumWidth(480);
    card->setMaximumWidth(560);
    outer->addWidget(card, 1, Qt::AlignHCenter);

    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 28, 32, 28);
    return column;
}
