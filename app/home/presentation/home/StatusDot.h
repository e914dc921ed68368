/*
 * Declares a circle widget whose size is fixed at the diameter given and whose fill colour comes
 * only from setColor.
 */
#pragma once

#include <QColor>
#include <QWidget>

// A small filled circle in one colour.
class StatusDot : public QWidget
{
    Q_OBJECT
public:
    explicit StatusDot(int diameter, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
};
