/*
 * Stores the chosen control as a QPointer in a dynamic property of the screen, so a deleted
 * control reads back as nullptr.
 */
#include "home/presentation/widgets/InitialFocus.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kProperty[] = "initialFocus";
} // namespace

void setInitialFocus(QWidget *screen, QWidget *control)
{
    screen->setProperty(kProperty, QVariant::fromValue(QPointer<QWidget>(control)));
}

QWidget *initialFocus(const QWidget *screen)
{
    return screen->property(kProperty).value<QPointer<QWidget>>();
}
