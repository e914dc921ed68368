#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class StatusDot;

// The dot colour of a status word: "running" green, "stopped" red, any other
// word ("unknown", "uninitialized", "initializing...") grey.
QColor serviceDotColor(const QString &status);

// One service on the home dashboard: its dot, its label and its status word.
class ServiceStatusRow : public QWidget
{
    Q_OBJECT
public:
    ServiceStatusRow(const QString &service, const QString &label, QWidget *parent = nullptr);

    void setStatus(const QString &status);
    QString status() const { return m_status; }
    QColor dotColor() const;

private:
    QString m_label;
    QString m_status;
    StatusDot *m_dot;
    QLabel *m_statusText;
};
