#pragma once

class QVBoxLayout;
class QWidget;
class QString;

// The white card a wizard form sits on: centred in `screen`, as tall as the
// screen, between 480 and 560 pixels wide. Named `cardName` for the style
// sheet. Answers the card's column, to which the form adds its rows; the
// card is the column's parent widget.
QVBoxLayout *addFormCard(QWidget *screen, const QString &cardName);
