/*
 * Push button that swaps its text for a centred spinner while busy and exposes that state as a
 * "busy" property for the style sheet.
 */
#include "home/presentation/dns_port/BusyButton.h"

#include "home/presentation/widgets/Spinner.h"

#include <QHBoxLayout>
#include <QStyle>

BusyButton::BusyButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
    , m_label(label)
{
    setAccessibleName(label);
    setProperty("busy", false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(20, Qt::white, 2.5, this);
    m_spinner->hide();
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
}

void BusyButton::setBusy(bool busy)
{
    // A call with the current state does nothing and skips the restyle below.
    if (busy == m_busy)
        return;
    m_busy = busy;
    setText(busy ? QString() : m_label);
    setEnabled(!busy);
    m_spinner->setVisible(busy);
    setProperty("busy", busy);
    // Unpolish and polish make the style sheet re-read the changed "busy" property; without them
    // the busy look would not change.
    style()->unpolish(this);
    style()->polish(this);
}
