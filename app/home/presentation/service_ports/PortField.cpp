#include "home/presentation/service_ports/PortField.h"

#include "home/presentation/service_ports/ServicePortsObjectNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Re-reads the style sheet after a property the sheet selects on changed.
void restyle(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

PortField::PortField(const QString &label, std::chrono::milliseconds checkDelay,
                     std::chrono::milliseconds inUseRecheckPeriod, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto *caption = new QLabel(label, this);
    caption->setObjectName(QLatin1String(ServicePortsObjectNames::portFieldLabel));
    layout->addWidget(caption);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QLatin1String(ServicePortsObjectNames::portEdit));
    m_edit->setAccessibleName(label);
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    caption->setBuddy(m_edit);
    layout->addWidget(m_edit);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QLatin1String(ServicePortsObjectNames::portStatus));
    m_statusLine->setWordWrap(true);
    // The line keeps its height while empty, so the form does not jump.
    m_statusLine->setMinimumHeight(m_statusLine->fontMetrics().height() + 4);
    layout->addWidget(m_statusLine);
    showStatus({});

    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(checkDelay);
    connect(&m_checkTimer, &QTimer::timeout, this, &PortField::checkDue);
    m_recheckTimer.setInterval(inUseRecheckPeriod);
    connect(&m_recheckTimer, &QTimer::timeout, this, &PortField::recheckDue);
    // Only what the operator types; the screen schedules the first checks itself.
    connect(m_edit, &QLineEdit::textEdited, this, &PortField::scheduleCheck);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { setMarked(false); });
}

QString PortField::text() const
{
    return m_edit->text();
}

void PortField::setText(const QString &text)
{
    m_edit->setText(text);
}

void PortField::scheduleCheck()
{
    m_checkTimer.start();
}

void PortField::showStatus(const PortCheckStatus &status)
{
    m_status = status;
    m_statusLine->setText(status.lineText());
    m_statusLine->setProperty("tone", status.lineTone());
    restyle(m_statusLine);
    // Screen readers hear the status with the field.
    m_edit->setAccessibleDescription(status.lineText());
    if (status.verdict == true)
        setMarked(false);
    // A check under way keeps the period running: its result decides.
    if (status.inUse && !m_recheckTimer.isActive() && m_recheckTimer.interval() > 0)
        m_recheckTimer.start();
    else if (!status.inUse && !status.checking)
        m_recheckTimer.stop();
}

void PortField::markHoldingBack()
{
    setMarked(true);
}

bool PortField::isMarkedHoldingBack() const
{
    return m_edit->property("invalid").toBool();
}

void PortField::setMarked(bool marked)
{
    if (isMarkedHoldingBack() == marked)
        return;
    m_edit->setProperty("invalid", marked);
    restyle(m_edit);
}
