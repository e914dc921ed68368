#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

class QWidget;

// A button of a message dialog and what choosing it yields.
struct DialogButton
{
    QString text;
    int result = 0;
    // "failure" draws the button red, "primary" in the program's blue; empty: plain.
    QString tone;
    bool isDefault = false;
};

struct MessageDialogOptions
{
    QString objectName; // for tests and the accessibility tree
    QString title;
    QString text; // may be empty: a question told by its title alone
    QList<DialogButton> buttons;
    // A press outside the card (and Escape) closes the dialog, yielding -1.
    bool dismissible = true;
};

// Shows a titled message with a row of buttons over the window of `context`;
// yields the chosen button's result, or -1 when dismissed.
QCoro::Task<int> showMessageDialog(QWidget *context, MessageDialogOptions options);

// The common case: a titled message with one "OK" button.
QCoro::Task<> showInformationDialog(QWidget *context, QString objectName, QString title, QString text,
                                    bool dismissible = true);
